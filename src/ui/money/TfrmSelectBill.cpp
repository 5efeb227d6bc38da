/*
 * Runs the bill selector as a modal dialog. Pick sets the kind and the partner, calls exec and
 * reads back the chosen code. On the first show, the kind picks the matching JHFK or SXSK money
 * type, whose selector source is opened and bound to the grid; then a saved column layout or a
 * fitted one is applied. 选择单据, a double click and a plain Enter on the grid all go through
 * btnSelectClick, which stores the current row's key and accepts. done clears the code on any
 * other outcome and saves the layout whenever a source was created.
 */
#include "TfrmSelectBill.h"

#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "listing/TGridSource.h"
#include "bills/TBillSearch.h"
#include "money/TMoneyBills.h"
#include "shell/Tdm.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TfrmSelectBill::TfrmSelectBill(QWidget *parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("TfrmSelectBill"));
    setWindowTitle(TMoneyBills::SelectorCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(900, 420);

    gdGrid = new TDBGrid(this);
    gdGrid->setObjectName(QStringLiteral("gdGrid"));
    gdGrid->SetOddRowTint(true, 243);
    gdGrid->setAccessibleName(TMoneyBills::SelectorCaption);
    for (const char *money : {"单据金额", "已结金额", "未结金额"})
        gdGrid->SetColumnKind(QString::fromUtf8(money), TDBGrid::Money);
    gdGrid->SetColumnKind(QStringLiteral("业务日期"), TDBGrid::Date);

    auto *hint = new QLabel(TMoneyBills::SelectorHint, this);
    hint->setObjectName(QStringLiteral("Label1"));
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
        return b;
    };
    btnSelect = button("btnSelect", QStringLiteral("选择单据(&S)"));
    btnClose = button("btnClose", QStringLiteral("关闭窗口(&C)"));
    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelectBill::btnSelectClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The row argument is ignored, because btnSelectClick reads the grid's current row.
    connect(gdGrid, &TDBGrid::RowDoubleClicked, this, [this](int) { btnSelectClick(); });

    auto *bar = new QHBoxLayout;
    bar->addWidget(hint, 1);
    bar->addWidget(ButtonRow(this, {btnSelect}, btnClose));
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    main->addLayout(bar);
    main->addWidget(gdGrid, 1);
    // The filter sits on the table view itself, since that view holds focus and receives the Enter
    // key.
    gdGrid->View()->installEventFilter(this);
}

TfrmSelectBill::~TfrmSelectBill() = default;

// FType and FCode must be set before exec because showEvent reads them on the first show; the code
// is read while the stack object still exists.
QString TfrmSelectBill::Pick(QWidget *parent, const QString &type, const QString &partnerCode) {
    TfrmSelectBill selector(parent);
    selector.FType = type;
    selector.FCode = partnerCode;
    selector.exec();
    return selector.GetBillCode();
}

QString TfrmSelectBill::LayoutFile() const {
    // Gives one layout file per form name, e.g. sAppPath followed by GridDB/TfrmSelectBill.db.
    return Glob().sAppPath + QStringLiteral("GridDB/") + objectName() + QStringLiteral(".db");
}

void TfrmSelectBill::showEvent(QShowEvent *event) {
    TfrmBase::showEvent(event);
    // FLoaded makes the loading run on the first show only; later shows keep the rows already
    // loaded.
    if (FLoaded)
        return;
    FLoaded = true;
    FStrCode.clear();
    Tdm *dm = Tdm::Instance();
    const TMoneyBills::TMoneyType *type = nullptr;
    // FType is compared after trimming, so " IN" and "IN" choose the same money type; if both
    // tables matched, SXSK, checked last, would win.
    for (const char *table : {"JHFK", "SXSK"})
        if (const auto *t = TMoneyBills::Find(QString::fromLatin1(table)); t && t->SelectorType == FType.trimmed())
            type = t;
    // A selector without a kind of bills shows nothing and says nothing.
    if (!dm || !type) {
        // The reject is queued so that it runs after the show event returns rather than inside it.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    QString widest;
    // The key column is sized to the longest code sample among the bill kinds this money type
    // settles; kinds with no bill type found are skipped.
    for (const TMoneyBills::TSettledKind &k : type->Kinds)
        if (const TBillTypeInfo *t = FindBillType(k.Table); t && TBillSearch::WidestCode(*t).size() > widest.size())
            widest = TBillSearch::WidestCode(*t);
    gdGrid->SetColumnSample(TMoneyBills::SelectorKey, widest);
    // If SelectorSource throws, FSource stays empty and done saves no layout; if Open throws,
    // FSource is already set.
    try {
        FSource = TMoneyBills::SelectorSource(*dm, *type, FCode);
        FSource->Open();
        gdGrid->SetSource(FSource);
    } catch (const TDbError &e) {
        ShowError(QStringLiteral("错误：") + e.Text());
    }
    // Until the operator arranges the columns, each as wide as its title and rows need.
    if (QFileInfo::exists(LayoutFile()))
        gdGrid->RestoreLayout(LayoutFile());
    else
        gdGrid->ApplyLayout(gdGrid->FittedLayout());
    gdGrid->View()->setFocus();
}

void TfrmSelectBill::btnSelectClick() {
    // With an empty grid or no current row, a message is shown and the dialog stays open.
    if (gdGrid->RowCount() <= 0 || gdGrid->CurrentRow() < 0) {
        ShowInfo(TMoneyBills::NoOpenBills);
        return;
    }
    FStrCode = gdGrid->CurrentValue(TMoneyBills::SelectorKey).toString().trimmed();
    accept();
}

void TfrmSelectBill::done(int r) {
    // Any close other than accept, including 关闭窗口 and Escape, both of which reject, leaves no code
    // to return.
    if (r != QDialog::Accepted)
        FStrCode.clear();
    if (FSource)
        gdGrid->SaveLayout(LayoutFile());
    TfrmBase::done(r);
}

bool TfrmSelectBill::eventFilter(QObject *watched, QEvent *event) {
    // Only an Enter that IsPlainEnter accepts on the grid's view is taken; other keys and other
    // objects go on to the base filter.
    if (gdGrid && watched == gdGrid->View() && IsPlainEnter(event)) {
        btnSelectClick();
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}
