/*
 * Builds the three-page system settings dialog and moves one page at a time between its widgets
 * and storage. The company page reads and writes through TSysSettings with the data module, while
 * the decimals and switches pages use the application path taken from FDm. LoadPage and
 * btnSaveClick both branch on the active tab, so Save stores only the visible page, and a change
 * of tab reloads the page being entered, dropping unsaved edits. The event filter keeps the
 * decimal lists from taking typed characters.
 */
#include "TfrmSysSet.h"

#include "admin/TSysSettings.h"
#include "datastore/TMessages.h"
#include "catalogue/TSchema.h"
#include "shell/Tdm.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Common margins, spacing and label alignment for the two form pages.
QFormLayout *MakeForm(QWidget *page) {
    auto *form = new QFormLayout(page);
    form->setContentsMargins(18, 16, 18, 16);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(9);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

} // namespace

// The data module is held by reference, so it must outlive the dialog.
TfrmSysSet::TfrmSysSet(Tdm &dm, QWidget *parent) : TfrmBase(parent), FDm(dm) {
    setObjectName(QStringLiteral("TfrmSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    MainPage = new QTabWidget(this);
    MainPage->setObjectName(QStringLiteral("MainPage"));

    // Pages start without a parent; addTab below reparents them to MainPage.
    FPageCompany = new QWidget;
    FPageCompany->setObjectName(QStringLiteral("tsCompany"));
    QFormLayout *company = MakeForm(FPageCompany);
    // The last argument names the ZlCompany column that gives each edit its length limit.
    edtName = AddEdit(company, "edtName", QStringLiteral("企业名称"), "CompanyName");
    edtAddr = AddEdit(company, "edtAddr", QStringLiteral("联系地址"), "CompanyAddr");
    edtMan = AddEdit(company, "edtMan", QStringLiteral("联系人"), "CompanyMan");
    edtPhone = AddEdit(company, "edtPhone", QStringLiteral("联系电话"), "CompanyPhone");
    edtFax = AddEdit(company, "edtFax", QStringLiteral("传真"), "CompanyFax");
    edtEmail = AddEdit(company, "edtEmail", QStringLiteral("电子邮箱"), "CompanyEmail");
    edtYB = AddEdit(company, "edtYB", QStringLiteral("邮政编码"), "CompanyYB");
    edtURL = AddEdit(company, "edtURL", QStringLiteral("企业网址"), "CompanyUrl");
    edtNote = AddEdit(company, "edtNote", QStringLiteral("企业描述"), "CompanyNote");
    edtName->setMinimumWidth(340);

    FPageDecimals = new QWidget;
    FPageDecimals->setObjectName(QStringLiteral("tsDecimals"));
    QFormLayout *decimals = MakeForm(FPageDecimals);
    cbbPrice = AddDecimals(decimals, "cbbPrice", QStringLiteral("单价小数位数"));
    cbbCnt = AddDecimals(decimals, "cbbCnt", QStringLiteral("数量小数位数"));
    cbbMoney = AddDecimals(decimals, "cbbMoney", QStringLiteral("金额小数位数"));
    auto *note = new QLabel(QStringLiteral("提示：建议在系统正式开帐前设置好小数位数，使用过程中设置小数点\n"
                                           "位数会影响已录入单据的小数点位数。"),
                            FPageDecimals);
    note->setObjectName(QStringLiteral("lblDecimalsNote"));
    note->setStyleSheet(QStringLiteral("color: #a00000;"));
    // A spacer and then a full-width row, so the warning spans both columns under the three lists.
    decimals->addItem(new QSpacerItem(0, 12));
    decimals->addRow(note);

    FPageSystem = new QWidget;
    FPageSystem->setObjectName(QStringLiteral("tsSystem"));
    auto *system = new QVBoxLayout(FPageSystem);
    system->setContentsMargins(18, 16, 18, 16);
    system->setSpacing(12);
    OutIfTip = AddCheck(system, "OutIfTip", QStringLiteral("退出系统时不显示提示信息框"));
    NoOutStock = AddCheck(system, "NoOutStock", QStringLiteral("当商品库存小于等于零时不允许出库"));
    IfLogin = AddCheck(system, "IfLogin", QStringLiteral("记住上次登陆的用户名"));
    AutoBackup = AddCheck(system, "AutoBackup", QStringLiteral("退出系统时自动备份当前账套"));
    StartWarning = AddCheck(system, "StartWarning", QStringLiteral("启动商品库存警报"));
    IfZeroStock = AddCheck(system, "IfZeroStock", QStringLiteral("不允许负库存"));
    // Hidden, yet LoadPage and btnSaveClick still read and write it, so its stored value is
    // carried through each save of the page unchanged.
    IfZeroStock->hide();
    LastPrice = AddCheck(system, "LastPrice", QStringLiteral("选择商品时按该往来单位上次的成交价报价"));
    system->addStretch(1);

    MainPage->addTab(FPageCompany, QStringLiteral("企业信息设置"));
    MainPage->addTab(FPageDecimals, QStringLiteral("小数点设置"));
    MainPage->addTab(FPageSystem, QStringLiteral("系统参数"));

    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnSave, btnClose}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(12);
    root->addWidget(MainPage);
    root->addWidget(ButtonRow(this, {btnSave}, btnClose));
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSave, &QPushButton::clicked, this, &TfrmSysSet::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSysSet::reject);
    // Each visit of a page reloads it: what was not saved is discarded.
    connect(MainPage, &QTabWidget::currentChanged, this, &TfrmSysSet::LoadPage);

    // The first tab is already current after addTab, so this emits no currentChanged; the explicit
    // LoadPage call is what fills it.
    MainPage->setCurrentWidget(FPageCompany);
    LoadPage();
}

// The limit is the schema width of the named ZlCompany column; with no such table or column, or a
// width of zero or less, the edit keeps Qt's default maximum length.
QLineEdit *TfrmSysSet::AddEdit(QFormLayout *form, const char *name, const QString &caption,
                               const char *column) {
    // Parentless widgets are adopted by the page when the row is added to its form.
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    if (const TTableDef *t = TSchema::FindTable(QStringLiteral("ZlCompany")))
        if (const TColumnDef *c = t->Column(QLatin1String(column)); c && c->Width > 0)
            edit->setMaxLength(c->Width);
    auto *label = new QLabel(caption);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

// Items run 0 to MaxDecimals in order, so an item's index equals its number of places, which
// LoadPage and SaveDecimals rely on: with MaxDecimals 4 the list is 0 to 4 and picking "2" saves
// 2.
QComboBox *TfrmSysSet::AddDecimals(QFormLayout *form, const char *name, const QString &caption) {
    auto *combo = new QComboBox;
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(false);
    for (int i = 0; i <= TSysSettings::MaxDecimals; ++i)
        combo->addItem(QString::number(i));
    combo->setMinimumWidth(120);
    auto *label = new QLabel(caption);
    label->setBuddy(combo);
    // The list sits in an inner layout with a stretch, so it keeps its own width instead of
    // growing with the form's field policy.
    auto *field = new QHBoxLayout;
    field->addWidget(combo);
    field->addStretch(1);
    form->addRow(label, field);
    return combo;
}

QCheckBox *TfrmSysSet::AddCheck(QVBoxLayout *box, const char *name, const QString &caption) {
    auto *check = new QCheckBox(caption);
    check->setObjectName(QLatin1String(name));
    box->addWidget(check);
    return check;
}

bool TfrmSysSet::eventFilter(QObject *watched, QEvent *event) {
    // The decimal lists take no typing: only the list and the arrow keys choose.
    // (This form's filter sees every key of the application, the open list's as well.)
    auto isList = [watched](QComboBox *c) { return c && (watched == c || watched == c->view()); };
    // Only key presses on the three lists or their popup views are screened; every other event
    // goes on to TfrmBase.
    if (event->type() == QEvent::KeyPress && (isList(cbbPrice) || isList(cbbCnt) || isList(cbbMoney))) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // A printable first character is swallowed so typing cannot pick an item; arrows, Enter
        // and Escape carry no printable text and pass through, so "3" is dropped while Down still
        // moves to the next number.
        if (!text.isEmpty() && text.at(0).isPrint())
            return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

// The active page's stored values overwrite whatever its widgets show.
void TfrmSysSet::LoadPage() {
    QWidget *page = MainPage->currentWidget();
    const QString appPath = FDm.AppPath();
    if (page == FPageCompany) {
        TSysSettings::TCompany c;
        // The edits are filled from c whatever the result, and the result is shown afterwards.
        const TResult r = TSysSettings::ReadCompany(FDm, c);
        edtName->setText(c.Name);
        edtAddr->setText(c.Addr);
        edtMan->setText(c.Man);
        edtPhone->setText(c.Phone);
        edtFax->setText(c.Fax);
        edtEmail->setText(c.Email);
        edtYB->setText(c.YB);
        edtURL->setText(c.Url);
        edtNote->setText(c.Note);
        ShowResult(r);
    } else if (page == FPageDecimals) {
        const TSysSettings::TDecimals d = TSysSettings::ReadDecimals(appPath);
        // Stored counts are used directly as list indexes, matching the order built by
        // AddDecimals.
        cbbPrice->setCurrentIndex(d.Price);
        cbbCnt->setCurrentIndex(d.Count);
        cbbMoney->setCurrentIndex(d.Money);
    } else if (page == FPageSystem) {
        const TSysSettings::TSwitches s = TSysSettings::ReadSwitches(appPath);
        OutIfTip->setChecked(s.OutIfTip);
        IfZeroStock->setChecked(s.IfZeroStock);
        NoOutStock->setChecked(s.NoOutStock);
        StartWarning->setChecked(s.StartWarning);
        IfLogin->setChecked(s.IfLogin);
        AutoBackup->setChecked(s.AutoBackup);
        LastPrice->setChecked(s.LastPrice);
    }
}

// Saves only the active page; the widgets of the other pages are not read.
void TfrmSysSet::btnSaveClick() {
    QWidget *page = MainPage->currentWidget();
    const QString appPath = FDm.AppPath();
    if (page == FPageCompany) {
        // The braced order must match TCompany's members: name, address, contact, phone, fax,
        // e-mail, postcode, web address, note.
        const TSysSettings::TCompany c{edtName->text(),  edtAddr->text(), edtMan->text(),
                                       edtPhone->text(), edtFax->text(),  edtEmail->text(),
                                       edtYB->text(),    edtURL->text(),  edtNote->text()};
        QString focus;
        // SaveCompany may name a refused edit; the outcome is reported first, then the cursor
        // moves there.
        const TResult r = TSysSettings::SaveCompany(FDm, c, &focus);
        ShowOutcome(r);
        if (auto *w = focus.isEmpty() ? nullptr : findChild<QWidget *>(focus))
            w->setFocus();
    } else if (page == FPageDecimals) {
        // The indexes are the decimal counts, as AddDecimals built the lists.
        ShowOutcome(TSysSettings::SaveDecimals(
            appPath, {cbbPrice->currentIndex(), cbbCnt->currentIndex(), cbbMoney->currentIndex()}));
    } else if (page == FPageSystem) {
        TSysSettings::TSwitches s;
        s.OutIfTip = OutIfTip->isChecked();
        s.IfZeroStock = IfZeroStock->isChecked();
        s.NoOutStock = NoOutStock->isChecked();
        s.StartWarning = StartWarning->isChecked();
        s.IfLogin = IfLogin->isChecked();
        s.AutoBackup = AutoBackup->isChecked();
        s.LastPrice = LastPrice->isChecked();
        const TResult r = TSysSettings::SaveSwitches(appPath, s);
        // The session copy changes only after a successful write, so a failed save leaves the
        // running program on the old setting.
        if (r)
            FDm.Session().iLastPrice = s.LastPrice ? 1 : 0; // the next goods picked already follow it
        ShowOutcome(r);
    }
}
