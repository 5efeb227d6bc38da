/*
 * Runs a picker dialog over a TPicker of the given kind. Its TPickerDef decides the caption, the
 * grid columns, and whether there is a search bar with a class tree and 新增 button or only a small
 * fixed list. Rows are first read on the first show, not in the constructor. Every later query,
 * whether a class change, filter, search or add, goes through FPicker and ends in AfterQuery,
 * which attaches the grid to the picker's source once and shows the result. Typed keys restart a
 * single-shot timer that filters, and choosing a row flushes any pending filter first. Closing
 * saves the grid layout under the form's name.
 */
#include "TfrmSelectBase.h"

#include "TClassTreeUi.h"
#include "listing/TGridSource.h"
#include "datastore/TMessages.h"
#include "grid/TDBGrid.h"
#include "datastore/TGlobals.h"
#include "shell/Tdm.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Long enough to let a word be typed, short enough to feel immediate.
constexpr int FilterDelayMs = 250;

// The hourglass while a statement runs.
class TWaitCursor {
public:
    // The constructor and destructor pair keeps every override matched by a restore, even when the
    // statement in between throws.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool IsMoveKey(const QKeyEvent *key) {
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Arrows from the numeric keypad carry KeypadModifier. Masking it out lets them count as
        // plain move keys.
        return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    default:
        return false;
    }
}

// A key that types something into a text box (not a shortcut, not a control key).
bool IsTyping(const QKeyEvent *key) {
    // Only the first character of the text is tested, and keys that produce no text, such as Shift
    // alone, do not count.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = key->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

} // namespace

TfrmSelectBase::TfrmSelectBase(TPickerKind kind, const TSelectNames &names, QWidget *parent)
    : TfrmBase(parent) {
    Tdm *dm = Tdm::Instance();
    Q_ASSERT(dm);
    FPicker = std::make_unique<TPicker>(*dm, kind);
    const TPickerDef &def = FPicker->Def();
    // This flag alone chooses between the two layouts. cbbField, FKey, FTree, btnFind, btnAdd and
    // FFilterTimer exist only in the searchable one and stay null otherwise, which is why later
    // code tests FKey, FTree and FFilterTimer.
    const bool searchable = !def.SearchFields.isEmpty();

    setObjectName(names.FormName);
    setWindowTitle(def.Caption);
    if (searchable) {
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        resize(900, 540);
    } else {
        // A small fixed window: the list and two buttons.
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }

    gdGrid = new TDBGrid(this);
    gdGrid->setObjectName(QStringLiteral("gdGrid"));
    gdGrid->SetOddRowTint(true);
    for (const TPickField &c : def.Columns) {
        gdGrid->SetColumnTitle(c.Column, c.Caption);
        // Titles and display kinds are set by column name before any source exists. A column
        // listed as both price and date is shown as a price.
        if (def.PriceColumns.contains(c.Column))
            gdGrid->SetColumnKind(c.Column, TDBGrid::Price);
        else if (def.DateColumns.contains(c.Column))
            gdGrid->SetColumnKind(c.Column, TDBGrid::Date);
    }
    gdGrid->setToolTip(def.Hint);
    gdGrid->setAccessibleName(def.Caption);

    auto makeButton = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Buttons never become the default, so Enter is handled by the event filter, which chooses
        // the current row.
        b->setAutoDefault(false);
        return b;
    };
    btnSelect = makeButton(QStringLiteral("btnSelect"), names.SelectCaption);
    btnOut = makeButton(names.OutName, names.OutCaption);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    main->setSpacing(6);

    if (searchable) {
        cbbField = new QComboBox(this);
        cbbField->setObjectName(QStringLiteral("cbbField"));
        for (const TPickField &f : def.SearchFields)
            cbbField->addItem(f.Caption);
        // DefaultField indexes the SearchFields list in its order.
        cbbField->setCurrentIndex(def.DefaultField);
        cbbField->setMinimumContentsLength(6);
        auto *fieldLabel = new QLabel(names.FieldLabel, this);
        fieldLabel->setBuddy(cbbField);

        FKey = new QLineEdit(this);
        FKey->setObjectName(names.KeyName);
        FKey->setMinimumWidth(160);
        auto *keyLabel = new QLabel(QStringLiteral("关键字"), this);
        keyLabel->setBuddy(FKey);

        btnFind = makeButton(QStringLiteral("btnFind"), names.FindCaption);
        btnAdd = makeButton(names.AddName, names.AddCaption);

        auto *bar = new QHBoxLayout;
        bar->setSpacing(6);
        bar->addWidget(fieldLabel);
        bar->addWidget(cbbField);
        bar->addSpacing(6);
        bar->addWidget(keyLabel);
        bar->addWidget(FKey, 1);
        bar->addSpacing(6);
        QDialogButtonBox *buttons = ButtonRow(this, {btnFind, btnSelect, btnAdd}, btnOut);
        // Beside the key box, which takes the room.
        buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        bar->addWidget(buttons);
        main->addLayout(bar);

        FTree = new QTreeWidget(this);
        FTree->setObjectName(names.TreeName);
        FTree->setColumnCount(1);
        FTree->setHeaderHidden(true);
        FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        FTree->setAccessibleName(QStringLiteral("类别"));

        auto *split = new QSplitter(Qt::Horizontal, this);
        split->addWidget(FTree);
        split->addWidget(gdGrid);
        split->setStretchFactor(1, 1);
        split->setChildrenCollapsible(false);
        split->setSizes({205, 680});
        main->addWidget(split, 1);

        FFilterTimer = new QTimer(this);
        FFilterTimer->setSingleShot(true);
        FFilterTimer->setInterval(FilterDelayMs);
        connect(FFilterTimer, &QTimer::timeout, this, &TfrmSelectBase::ApplyFilter);
        // Each edit restarts the timer, so the filter runs 250 ms after the last keystroke. Typing
        // "abc" quickly gives one query, not three.
        connect(FKey, &QLineEdit::textEdited, FFilterTimer, qOverload<>(&QTimer::start));
        // Changing the field re-filters only when there is a key to filter by.
        connect(cbbField, &QComboBox::currentIndexChanged, this, [this] {
            if (!FKey->text().trimmed().isEmpty())
                FFilterTimer->start();
        });
        connect(btnFind, &QPushButton::clicked, this, &TfrmSelectBase::btnFindClick);
        connect(btnAdd, &QPushButton::clicked, this, &TfrmSelectBase::btnAddClick);
        setTabOrder(cbbField, FKey);
    } else {
        main->addWidget(gdGrid, 1);
        main->addWidget(ButtonRow(this, {btnSelect}, btnOut));
        setFixedSize(340, 380);
    }

    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelectBase::btnSelectClick);
    connect(btnOut, &QPushButton::clicked, this, &TfrmSelectBase::btnOutClick);
    // The clicked row index is ignored: btnSelectClick reads the current row after flushing the
    // filter.
    connect(gdGrid, &TDBGrid::RowDoubleClicked, this, [this](int) { btnSelectClick(); });
}

TfrmSelectBase::~TfrmSelectBase() = default;

void TfrmSelectBase::SetInitialText(const QString &text) {
    FInitialText = text;
}

QString TfrmSelectBase::Execute() {
    exec();
    return Result();
}

// The layout file is GridDB/<object name>.db under the application path. Each form name from
// TSelectNames therefore keeps its own column layout.
QString TfrmSelectBase::LayoutFile() const {
    return Glob().sAppPath + QStringLiteral("GridDB/") + objectName() + QStringLiteral(".db");
}

void TfrmSelectBase::showEvent(QShowEvent *event) {
    TfrmBase::showEvent(event);
    // FLoaded makes the load happen once, even if the dialog is shown again. It also stops done
    // from saving the layout of a grid that was never filled.
    if (!FLoaded) {
        FLoaded = true;
        LoadFirst();
    }
}

void TfrmSelectBase::LoadFirst() {
    FResult.clear();
    {
        TWaitCursor wait;
        // The window stays open, empty, when the list cannot be read: the message says why.
        AfterQuery(FPicker->Open());
    }
    if (FTree) {
        // The tree is filled before its signal is connected, so the current item the fill sets
        // does not start a second query.
        ClassTreeLoad(FPicker->Def().ClassTable, FTree);
        // Connected after the first load: the list above is already the root's.
        connect(FTree, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *node) { ClassChanged(node); });
    }
    // A saved layout takes precedence over the definition's column widths.
    if (QFileInfo::exists(LayoutFile())) {
        gdGrid->RestoreLayout(LayoutFile());
    } else if (QTableView *view = gdGrid->View(); gdGrid->Source()) {
        // Until the user arranges the columns, widths that fit what each column holds.
        for (const TPickField &c : FPicker->Def().Columns)
            view->setColumnWidth(gdGrid->Source()->FieldIndex(c.Column), c.Width);
    }
    if (FKey && !FInitialText.trimmed().isEmpty()) {
        FKey->setText(FInitialText.trimmed());
        // The initial text is applied at once, without waiting for the timer.
        ApplyFilter();
    }
    if (FKey) {
        FKey->setFocus();
        // The key is selected so that the user's first keystroke replaces it.
        FKey->selectAll();
    } else {
        gdGrid->View()->setFocus();
    }
}

void TfrmSelectBase::AfterQuery(const TResult &r) {
    // The grid is attached only after a successful query. If the first read fails, the next
    // successful one attaches it.
    if (r && !gdGrid->Source()) {
        gdGrid->SetSource(FPicker->Source());
        // From now on the grid reads the rows, once per change, and makes the first current.
        FPicker->SetOpener([this] { gdGrid->Reload(); });
    }
    ShowResult(r);
}

void TfrmSelectBase::ClassChanged(QTreeWidgetItem *node) {
    if (!node)
        return;
    node->setExpanded(true);
    // A pending filter is dropped, so only the class query runs now.
    if (FFilterTimer)
        FFilterTimer->stop();
    TWaitCursor wait;
    AfterQuery(FPicker->ShowClass(ClassNodeDescendants(node)));
}

void TfrmSelectBase::FlushFilter() {
    // Runs only when an edit is still waiting on the timer, so the rows the user acts on match the
    // typed key.
    if (FFilterTimer && FFilterTimer->isActive())
        ApplyFilter();
}

void TfrmSelectBase::ApplyFilter() {
    if (!FKey || !FFilterTimer)
        return;
    // The timer is stopped so that a direct call leaves no second run pending.
    FFilterTimer->stop();
    TWaitCursor wait;
    AfterQuery(FPicker->Filter(cbbField->currentText(), FKey->text()));
}

void TfrmSelectBase::btnFindClick() {
    if (FFilterTimer)
        FFilterTimer->stop();
    TResult r;
    {
        TWaitCursor wait;
        r = FPicker->Search(cbbField->currentText(), FKey->text());
    }
    // Warnings from Search are handled here instead of in AfterQuery. Focus goes to what needs
    // fixing: the field list when no field was picked, otherwise the key box. Errors and successes
    // go to AfterQuery.
    if (!r.Ok && r.Kind == TMsgKind::Warning) {
        ShowResult(r);
        if (r.Message == TPickers::NoFieldText)
            cbbField->showPopup();
        else
            FKey->setFocus();
        return;
    }
    AfterQuery(r);
}

void TfrmSelectBase::btnSelectClick() {
    FlushFilter();
    QString chosen;
    // Choose receives the current row, which is -1 when there is none, and refuses what it cannot
    // accept. Its message is shown and the dialog stays open.
    const TResult r = FPicker->Choose(gdGrid->CurrentRow(), chosen);
    if (!r) {
        ShowResult(r);
        return;
    }
    FResult = chosen;
    accept();
}

void TfrmSelectBase::btnAddClick() {
    AddNewRecord();
    // Everything in use again, whatever was selected or typed: the new row is among it.
    if (FKey)
        FKey->clear();
    if (FTree) {
        ClassTreeLoad(FPicker->Def().ClassTable, FTree); // selects the root, which lists again
    } else {
        TWaitCursor wait;
        AfterQuery(FPicker->ShowClass(QString()));
    }
}

void TfrmSelectBase::btnOutClick() {
    // The result is emptied before closing, so Execute returns nothing.
    FResult.clear();
    reject();
}

void TfrmSelectBase::done(int r) {
    if (r != QDialog::Accepted)
        FResult.clear();
    // Stopped so that no filter fires on a closing dialog.
    if (FFilterTimer)
        FFilterTimer->stop();
    if (FLoaded)
        gdGrid->SaveLayout(LayoutFile());
    TfrmBase::done(r);
}

void TfrmSelectBase::mouseDoubleClickEvent(QMouseEvent *event) {
    // The definition decides whether a double click on the window's background chooses the current
    // row.
    if (FPicker->Def().BackgroundDoubleClickChooses)
        btnSelectClick();
    else
        TfrmBase::mouseDoubleClickEvent(event);
}

bool TfrmSelectBase::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QTableView *view = gdGrid->View();
        if (FKey && watched == FKey) {
            if (IsMoveKey(key)) {
                // The filter is flushed so the keys move through the filtered rows. With no
                // current row, the first row becomes current instead of the key being passed on.
                FlushFilter();
                if (gdGrid->CurrentRow() < 0 && gdGrid->RowCount() > 0)
                    gdGrid->SetCurrentRow(0);
                else
                    QApplication::sendEvent(view, key);
                return true;
            }
            // Enter in the key box chooses the current row, after btnSelectClick flushes the
            // filter.
            if (IsPlainEnter(key)) {
                btnSelectClick();
                return true;
            }
        } else if (watched == view) {
            if (IsPlainEnter(key)) {
                btnSelectClick();
                return true;
            }
            // Typing in the list goes on in the key box.
            if (FKey && (IsTyping(key) || key->key() == Qt::Key_Backspace)) {
                FKey->setFocus();
                if (key->key() == Qt::Key_Backspace)
                    FKey->backspace();
                else
                    FKey->insert(key->text());
                // Text put into the key box from the list is filtered just as typed text is.
                // FFilterTimer exists whenever FKey does.
                FFilterTimer->start();
                return true;
            }
        }
    }
    return TfrmBase::eventFilter(watched, event);
}
