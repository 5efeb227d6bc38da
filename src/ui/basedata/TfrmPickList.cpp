/*
 * Runs the word list dialog for one table kind over a TGridSource query built from the TPickLists
 * definition of that kind. Prepare must run first: it stores the kind, sets the caption and
 * attaches the source. ShowME then runs the dialog modally and returns FClassName. Adding,
 * changing and deleting go through TPickLists, and each is followed by Reopen, which re-reads the
 * list and makes the affected word current. A word is chosen by double click or Enter, and done
 * clears FClassName on any close other than accept, so the caller gets either a chosen word or an
 * empty string.
 */
#include "TfrmPickList.h"

#include "basedata/TPickLists.h"
#include "listing/TGridSource.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "shell/TfrmBase.h"
#include "shell/Tdm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Width of column 0, the word column. It is set again after every load and is also the base of the
// grid's minimum width.
constexpr int WordColumnWidth = 225;
}

TfrmPickList::TfrmPickList(QWidget *parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("TfrmGroup"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetOddRowTint(true);
    DBGrid1->setMinimumSize(WordColumnWidth + 40, 300);

    auto makeButton = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // No button becomes the dialog's default when focused, so Enter is left to the grid's
        // event filter.
        b->setAutoDefault(false);
        b->setMinimumWidth(96);
        return b;
    };
    btnAdd = makeButton("btnAdd", QStringLiteral("新增(&A)"));
    btnMod = makeButton("btnMod", QStringLiteral("修改(&M)"));
    btnDel = makeButton("btnDel", QStringLiteral("删除(&D)"));
    btnClose = makeButton("btnClose", QStringLiteral("关闭(&C)"));

    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(10, 10, 10, 10);
    main->setSpacing(10);
    main->addWidget(DBGrid1, 1);
    main->addLayout(ButtonColumn(this, {btnAdd, btnMod, btnDel}, btnClose));

    connect(btnAdd, &QPushButton::clicked, this, &TfrmPickList::btnAddClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmPickList::btnModClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmPickList::btnDelClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmPickList::btnCloseClick);
    // The clicked row index is ignored: ChooseCurrent reads the grid's current row.
    connect(DBGrid1, &TDBGrid::RowDoubleClicked, this, [this](int) { ChooseCurrent(); });
}

TfrmPickList::~TfrmPickList() = default;

// FClassName is cleared so a reused dialog cannot return an earlier word. With an unknown kind or
// no Tdm, only the kind is stored. FSource then stays null and Reopen returns at once.
void TfrmPickList::Prepare(int tableType) {
    FTableType = tableType;
    FClassName.clear();
    const TPickLists::TListDef *def = TPickLists::Find(tableType);
    Tdm *dm = Tdm::Instance();
    if (!def || !dm)
        return;
    setWindowTitle(def->Caption);
    FSource = std::make_shared<TGridSource>(dm->ADOCon(), TPickLists::ListSql(*def));
    try {
        DBGrid1->SetSource(FSource);
    } catch (const TDbError &e) {
        ShowError(e.Text());
    }
    DBGrid1->View()->setColumnWidth(0, WordColumnWidth);
}

// Prepares the dialog, gives the grid focus so Enter and the arrow keys work at once, and blocks
// in exec().
QString TfrmPickList::ShowME(int tableType) {
    Prepare(tableType);
    DBGrid1->View()->setFocus();
    exec();
    return FClassName;
}

// The dialog lives on the stack, and the word it returns outlives it.
QString TfrmPickList::Choose(int tableType, QWidget *parent) {
    TfrmPickList dialog(parent);
    return dialog.ShowME(tableType);
}

// Reloads when the grid already has its source. Otherwise it attaches FSource again, which covers
// a first SetSource that failed.
void TfrmPickList::Reopen(const QString &word) {
    if (!FSource)
        return;
    try {
        if (DBGrid1->Source())
            DBGrid1->Reload();
        else
            DBGrid1->SetSource(FSource);
    } catch (const TDbError &e) {
        ShowError(e.Text());
    }
    DBGrid1->View()->setColumnWidth(0, WordColumnWidth);
    // Defaults to the first row, or to -1 (no current row) when the list is empty.
    int row = DBGrid1->RowCount() > 0 ? 0 : -1;
    if (!word.isEmpty())
        for (int i = 0; i < DBGrid1->RowCount(); ++i)
            if (DBGrid1->Value(i, TPickLists::WordTitle).toString().trimmed() == word) {
                row = i;
                break;
            }
    DBGrid1->SetCurrentRow(row);
}

bool TfrmPickList::HasRow() const {
    return DBGrid1->CurrentRow() >= 0;
}

QString TfrmPickList::CurrentWord() const {
    return DBGrid1->CurrentValue(TPickLists::WordTitle).toString();
}

// Asks for a new word and adds it for this kind. On success the list is re-read with the new word
// current. Cancelling the prompt does nothing.
void TfrmPickList::btnAddClick() {
    const TPickLists::TListDef *def = TPickLists::Find(FTableType);
    Tdm *dm = Tdm::Instance();
    if (!def || !dm)
        return;
    QString text;
    if (!InputQuery(TPickLists::AddTitle, def->AddPrompt, text))
        return;
    const TResult r = TPickLists::Add(*dm, FTableType, text);
    ShowResult(r);
    if (r)
        Reopen(text.trimmed());
}

void TfrmPickList::btnModClick() {
    const TPickLists::TListDef *def = TPickLists::Find(FTableType);
    Tdm *dm = Tdm::Instance();
    if (!def || !dm)
        return;
    // CheckCurrent turns an empty selection into a message, and no prompt is shown.
    if (TResult r = TPickLists::CheckCurrent(FTableType, HasRow()); !r) {
        ShowResult(r);
        return;
    }
    const QString current = CurrentWord();
    // The prompt starts with the current word for editing.
    QString text = current;
    if (!InputQuery(TPickLists::ChangeTitle, def->ChangePrompt, text))
        return;
    // Change receives both the old and the new word.
    const TResult r = TPickLists::Change(*dm, FTableType, current, text);
    ShowResult(r);
    if (r)
        Reopen(text.trimmed().isEmpty() ? current.trimmed() : text.trimmed());
}

void TfrmPickList::btnDelClick() {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    if (TResult r = TPickLists::CheckCurrent(FTableType, HasRow()); !r) {
        ShowResult(r);
        return;
    }
    if (!AskYesNo(TPickLists::DeleteQuestion))
        return;
    // The index is taken before the reload, while the deleted word is still current.
    const int row = DBGrid1->CurrentRow();
    const TResult r = TPickLists::Delete(*dm, FTableType, CurrentWord());
    ShowResult(r);
    // The row that took the deleted one's place becomes current.
    Reopen(QString());
    if (DBGrid1->RowCount() > 0)
        DBGrid1->SetCurrentRow(qMin(row, DBGrid1->RowCount() - 1));
}

void TfrmPickList::btnCloseClick() {
    reject();
}

void TfrmPickList::ChooseCurrent() {
    // Does nothing without a current row, so Enter or a double click on an empty list keeps the
    // dialog open.
    if (!HasRow())
        return;
    const QString word = CurrentWord().trimmed();
    if (word.isEmpty())
        return;
    FClassName = word;
    accept();
}

// Every close that is not an accept, such as 关闭, Esc or the title bar button, arrives here and
// empties the result.
void TfrmPickList::done(int r) {
    if (r != QDialog::Accepted)
        FClassName.clear();
    TfrmBase::done(r);
}

// Handles Enter only for the grid's view. All other events go to the base filter.
bool TfrmPickList::eventFilter(QObject *watched, QEvent *event) {
    // Enter on a word chooses it, as a double click does.
    if (event->type() == QEvent::KeyPress && watched == DBGrid1->View()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (IsPlainEnter(key)) {
            ChooseCurrent();
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}
