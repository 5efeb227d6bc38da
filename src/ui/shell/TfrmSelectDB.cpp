/*
 * Runs the account-set picker of start-up. The constructor builds the grid and buttons; Prepare
 * connects FSets to the registry and fills the grid once; exec does not show the dialog when that
 * fails. Each button handler lets FSets judge the selected row, asks the user, calls FSets and
 * reloads the grid where something changed. FCanLogin becomes true only after a successful Enter,
 * and every ending of the dialog, like the destructor, closes FSets.
 */
#include "TfrmSelectDB.h"

#include "TFormRegistry.h"
#include "TfrmAddDB.h"
#include "datastore/TMessages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include "shell/Tdm.h"

namespace {

// With auto-default off, Enter triggers only btnIn, the one explicit default, whichever button has
// the focus; the width adds 24 pixels to the size hint.
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(b->sizeHint().width() + 24);
    return b;
}

} // namespace

TfrmSelectDB::TfrmSelectDB(const QString &appPath, int dbType, QWidget *parent, const QString &registryDb)
    : TfrmBase(parent), FSets(appPath, dbType, registryDb) {
    setObjectName(QStringLiteral("TfrmSelectDB"));
    setWindowTitle(QStringLiteral("账套文件管理"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    FHint = new QLabel(QStringLiteral("请在列表中选择一个账套进入系统"), this);
    FHint->setObjectName(QStringLiteral("Label1"));

    FGrid = new QTableWidget(this);
    FGrid->setObjectName(QStringLiteral("DBGridMain"));
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setWordWrap(false);
    // The current row in light blue with black text, whether or not the grid has the focus.
    QPalette pal = FGrid->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::Highlight, QColor(0xF4, 0xF6, 0xFC));
        pal.setColor(g, QPalette::HighlightedText, Qt::black);
    }
    FGrid->setPalette(pal);
    FGrid->setMinimumSize(520, 260);
    FHint->setBuddy(FGrid);

    btnIn = MakeButton(this, "btnIn", QStringLiteral("进入当前账套"));
    btnNew = MakeButton(this, "btnNew", QStringLiteral("建立新的账套"));
    btnDel = MakeButton(this, "btnDel", QStringLiteral("删除选中账套"));
    btnMod = MakeButton(this, "btnMod", QStringLiteral("修改账套密码"));
    btnClose = MakeButton(this, "btnClose", QStringLiteral("退出系统"));
    btnIn->setDefault(true);

    // On the server the account sets are maintained with the server's own tools. Those buttons
    // stay out of the column: a button box shows again what it lays out.
    const bool server = FSets.IsServer();
    if (server)
        for (QPushButton *b : {btnNew, btnDel, btnMod, btnClose})
            b->hide();
    QVBoxLayout *buttons =
        server ? ButtonColumn(this, {btnIn}) : ButtonColumn(this, {btnIn, btnNew, btnDel, btnMod}, btnClose);

    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(FGrid, 1);
    body->addLayout(buttons);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(14, 12, 14, 14);
    root->setSpacing(8);
    root->addWidget(FHint);
    root->addLayout(body, 1);
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnIn, &QPushButton::clicked, this, &TfrmSelectDB::btnInClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmSelectDB::btnNewClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmSelectDB::btnDelClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmSelectDB::btnModClick);
    // Leaving by 退出系统 or the title bar keeps FCanLogin false.
    connect(btnClose, &QPushButton::clicked, this, &TfrmSelectDB::reject);
    // A double click on a row enters it like btnIn.
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this] { btnInClick(); });
}

TfrmSelectDB::~TfrmSelectDB() {
    FSets.Close();
}

// Later calls return the first outcome without reconnecting, so exec after an explicit Prepare
// does not connect twice.
bool TfrmSelectDB::Prepare() {
    if (FPrepared)
        return FPrepareOk;
    FPrepared = true;
    FCanLogin = false;
    const TResult r = FSets.Connect();
    if (!r)
        ShowResult(r);
    // On a failed Connect, LoadList is skipped by the short-circuit, so only the connection
    // message appears; LoadList reports its own failure.
    FPrepareOk = r && LoadList();
    if (!FPrepareOk) {
        FSets.Close();
        // The user corrects the server there; the new settings count from the next start.
        if (FSets.IsServer()) {
            // The forms are registered first, since Run looks the server-settings entry up by
            // name.
            RegisterAllForms();
            TFormRegistry::Instance().Run(QStringLiteral("mmNetConn"));
        }
    }
    return FPrepareOk;
}

int TfrmSelectDB::exec() {
    // A failed Prepare returns Rejected without showing the dialog; ConnectFailed tells this apart
    // from the user leaving.
    if (!Prepare()) {
        setResult(Rejected);
        return Rejected;
    }
    return TfrmBase::exec();
}

bool TfrmSelectDB::LoadList() {
    TAccountSets::TListing listing;
    const TResult r = FSets.List(listing);
    // The grid is emptied before the result is checked, so a failed reload leaves no stale rows.
    FGrid->clear();
    FGrid->setRowCount(0);
    if (!r) {
        ShowResult(r);
        return false;
    }
    FGrid->setColumnCount(int(listing.Titles.size()));
    FGrid->setHorizontalHeaderLabels(listing.Titles);
    FGrid->setRowCount(int(listing.Rows.size()));
    for (int row = 0; row < listing.Rows.size(); ++row)
        for (int col = 0; col < listing.Rows[row].size(); ++col)
            FGrid->setItem(row, col, new QTableWidgetItem(listing.Rows[row][col]));
    // Only the first three columns get a minimum: a column 1 needing 130 pixels gets max(110, 130)
    // = 130, one needing 90 gets 110.
    static const int widths[] = {80, 110, 260};
    // The given widths, or wider where the font needs it (a creation time must not be cut off).
    for (int col = 0; col < FGrid->columnCount() && col < 3; ++col) {
        FGrid->resizeColumnToContents(col);
        FGrid->setColumnWidth(col, std::max(widths[col], FGrid->columnWidth(col)));
    }
    // The first row starts selected, so btnIn and Enter have a target at once.
    if (FGrid->rowCount() > 0)
        FGrid->selectRow(0);
    return true;
}

// nullopt when there is no current row, an empty string when its first cell has no item, otherwise
// that cell's text; FSets decides what each means.
std::optional<QString> TfrmSelectDB::Selected() const {
    const int row = FGrid->currentRow();
    if (row < 0 || row >= FGrid->rowCount())
        return std::nullopt;
    const QTableWidgetItem *item = FGrid->item(row, 0);
    return item ? item->text() : QString();
}

void TfrmSelectDB::btnInClick() {
    // On success Enter writes the chosen database name into the session; ShowOutcome reports both
    // success and failure.
    const TResult r = FSets.Enter(Selected(), &ActiveSession().sDBName);
    ShowOutcome(r);
    if (!r)
        return;
    FCanLogin = true;
    accept();
}

void TfrmSelectDB::btnNewClick() {
    {
        // The dialog is scoped so it is gone before the grid reloads; the list is read again
        // however the dialog ended.
        TfrmAddDB dlg(FSets, this);
        dlg.exec();
    }
    LoadList();
}

void TfrmSelectDB::btnDelClick() {
    const std::optional<QString> selected = Selected();
    TResult r = FSets.CheckDelete(selected);
    if (!r) {
        ShowResult(r);
        return;
    }
    // selected is dereferenced only after CheckDelete has passed it.
    if (!AskYesNo(TAccountSets::DeleteQuestion(*selected)))
        return;
    // A cancelled box sends an empty password.
    QString password;
    InputQuery(TAccountSets::PasswordCaption, TAccountSets::DeletePasswordPrompt(), password, true);
    // Delete judges the password itself, and the grid reloads only when the deletion succeeded.
    r = FSets.Delete(*selected, password);
    ShowOutcome(r);
    if (r)
        LoadList();
}

void TfrmSelectDB::btnModClick() {
    const std::optional<QString> selected = Selected();
    const TResult check = FSets.CheckChangePassword(selected);
    if (!check) {
        ShowResult(check);
        return;
    }
    // Cancelling any of the three boxes changes nothing.
    QString oldPassword, newPassword, repeatPassword;
    if (!InputQuery(TAccountSets::PasswordCaption, TAccountSets::OldPasswordPrompt(), oldPassword, true) ||
        !InputQuery(TAccountSets::PasswordCaption, TAccountSets::NewPasswordPrompt, newPassword, true) ||
        !InputQuery(TAccountSets::PasswordCaption, TAccountSets::RepeatPasswordPrompt, repeatPassword, true))
        return;
    // Both copies of the new password go to ChangePassword, which compares them.
    ShowOutcome(FSets.ChangePassword(*selected, oldPassword, newPassword, repeatPassword));
}

void TfrmSelectDB::done(int result) {
    // The registry connection is closed however the dialog ends, before the base class finishes.
    FSets.Close();
    TfrmBase::done(result);
}
