/*
 * Builds the server connection dialog, loads its values from the settings kept under the
 * application path and writes them back on Save. LoadSettings fills the radio buttons, edits and
 * encryption rows from TSysSettings::ReadServer before the radio signals are connected.
 * btnSaveClick gathers every field into a TSysSettings::TServer and leaves all checking to
 * SaveServer, which may return the object name of a widget to receive the cursor. The encryption
 * list is built from TServerTls::Modes, with one extra entry added when the stored mode is not
 * found in it.
 */
#include "TfrmNetConfig.h"

#include "admin/TSysSettings.h"
#include "datastore/TMessages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Adds one captioned row; the object name matters because SaveServer may return it as the field to
// focus.
QLineEdit *AddEdit(QFormLayout *form, QWidget *parent, const char *name, const QString &caption) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    auto *label = new QLabel(caption, parent);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

// Shared by both group boxes, so their rows agree in margins, spacing and label alignment.
QFormLayout *MakeForm(QGroupBox *box) {
    auto *form = new QFormLayout(box);
    form->setContentsMargins(14, 12, 14, 12);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(9);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

} // namespace

TfrmNetConfig::TfrmNetConfig(const QString &appPath, QWidget *parent) : TfrmBase(parent), FAppPath(appPath) {
    // The path is made to end in '/', so "C:/app" and "C:/app/" reach the settings calls and the
    // file dialog as one value.
    if (!FAppPath.endsWith(QLatin1Char('/')))
        FAppPath += QLatin1Char('/');
    setObjectName(QStringLiteral("TfrmNetConfig"));
    setWindowTitle(QStringLiteral("服务器配置程序"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto *intro = new QLabel(QStringLiteral("客户端登陆到服务器必须要正确配置此信息。"), this);
    auto *title = new QLabel(QStringLiteral("服务器配置信息"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);

    auto *server = new QGroupBox(QStringLiteral("登陆服务器"), this);
    server->setObjectName(QStringLiteral("gbServer"));
    QFormLayout *serverForm = MakeForm(server);
    btnLocal = new QRadioButton(QStringLiteral("登陆到本机"), server);
    btnLocal->setObjectName(QStringLiteral("btnLocal"));
    btnNet = new QRadioButton(QStringLiteral("登陆到其它服务器"), server);
    btnNet->setObjectName(QStringLiteral("btnNet"));
    // The group makes the two radios exclusive; they share one form row, with a stretch keeping
    // them to the left.
    auto *group = new QButtonGroup(this);
    group->addButton(btnLocal);
    group->addButton(btnNet);
    auto *radios = new QHBoxLayout;
    radios->setSpacing(16);
    radios->addWidget(btnLocal);
    radios->addWidget(btnNet);
    radios->addStretch(1);
    serverForm->addRow(new QLabel(QStringLiteral("登陆方式："), server), radios);
    edtIP = AddEdit(serverForm, server, "edtIP", QStringLiteral("服务器名或IP："));
    edtPort = AddEdit(serverForm, server, "edtPort", QStringLiteral("服务器端口号："));
    AddTlsRows(serverForm, server);

    auto *database = new QGroupBox(QStringLiteral("登陆数据库"), this);
    database->setObjectName(QStringLiteral("gbDatabase"));
    QFormLayout *dbForm = MakeForm(database);
    edtName = AddEdit(dbForm, database, "edtName", QStringLiteral("数据库用户名："));
    edtPwd = AddEdit(dbForm, database, "edtPwd", QStringLiteral("用户密码："));
    edtPwd->setEchoMode(QLineEdit::Password);
    edtIP->setMinimumWidth(240);

    // Both groups' fields start at the same place.
    const int labelWidth =
        std::max(serverForm->itemAt(0, QFormLayout::LabelRole)->widget()->sizeHint().width(),
                 std::max(serverForm->labelForField(edtIP)->sizeHint().width(),
                          dbForm->labelForField(edtName)->sizeHint().width()));
    // The width is measured from the mode, server and database-user labels only; every label of
    // both forms, the encryption rows included, gets it as a minimum, and a row whose label item
    // holds no widget is skipped.
    for (QFormLayout *f : {serverForm, dbForm})
        for (int row = 0; row < f->rowCount(); ++row)
            if (QLayoutItem *item = f->itemAt(row, QFormLayout::LabelRole); item && item->widget())
                item->widget()->setMinimumWidth(labelWidth);

    btnSave = new QPushButton(QStringLiteral("保存(&Y)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Equal minimum widths make the two buttons the same size; auto-default off keeps Enter in an
    // edit from saving.
    for (QPushButton *b : {btnSave, btnCancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(10);
    root->addWidget(intro);
    root->addWidget(title);
    root->addWidget(server);
    root->addWidget(database);
    root->addSpacing(4);
    root->addWidget(ButtonRow(this, {btnSave}, btnCancel));
    root->setSizeConstraint(QLayout::SetFixedSize);

    // Runs before the toggled handlers below are connected; checking btnLocal here would otherwise
    // replace the stored server name with LocalServer, and checking btnNet would clear it.
    LoadSettings();

    // Only a choice by the user changes the server edit, not the loading above.
    connect(btnLocal, &QRadioButton::toggled, this, [this](bool on) {
        // toggled also fires with false on the button being unchecked, and that call changes
        // nothing; picking another server empties the edit for typing.
        if (on)
            edtIP->setText(TSysSettings::LocalServer);
    });
    connect(btnNet, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            edtIP->clear();
    });
    connect(btnSave, &QPushButton::clicked, this, &TfrmNetConfig::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmNetConfig::reject);
}

// Each entry keeps its TServerTls value as item data, and btnSaveClick reads that value back
// rather than the caption.
void TfrmNetConfig::AddTlsRows(QFormLayout *form, QWidget *box) {
    cbSSLMode = new QComboBox(box);
    cbSSLMode->setObjectName(QStringLiteral("cbSSLMode"));
    for (const TServerTls::TModeInfo &m : TServerTls::Modes())
        cbSSLMode->addItem(m.Label, m.Value);
    auto *modeLabel = new QLabel(QStringLiteral("加密方式："), box);
    modeLabel->setBuddy(cbSSLMode);
    form->addRow(modeLabel, cbSSLMode);

    edtSSLRootCert = new QLineEdit(box);
    edtSSLRootCert->setObjectName(QStringLiteral("edtSSLRootCert"));
    // The placeholder shows a relative path because BrowseRootCert resolves relative entries
    // against FAppPath.
    edtSSLRootCert->setPlaceholderText(QStringLiteral("例如 certs/ca.crt"));
    btnSSLRootCert = new QPushButton(QStringLiteral("浏览(&B)..."), box);
    btnSSLRootCert->setObjectName(QStringLiteral("btnSSLRootCert"));
    btnSSLRootCert->setAutoDefault(false);
    auto *certRow = new QHBoxLayout;
    certRow->setSpacing(6);
    certRow->addWidget(edtSSLRootCert, 1);
    certRow->addWidget(btnSSLRootCert);
    auto *certLabel = new QLabel(QStringLiteral("CA证书文件："), box);
    certLabel->setBuddy(edtSSLRootCert);
    form->addRow(certLabel, certRow);
    connect(btnSSLRootCert, &QPushButton::clicked, this, &TfrmNetConfig::BrowseRootCert);
}

void TfrmNetConfig::ShowSSLMode(const QString &mode) {
    const QString known = TServerTls::KnownMode(mode);
    // An empty result from KnownMode, or a known value with no matching item, both lead to the
    // fallback entry below.
    int index = known.isEmpty() ? -1 : cbSSLMode->findData(known);
    if (index < 0) {
        // A value the program does not know stays visible, and saving it is refused by name.
        cbSSLMode->addItem(QStringLiteral("无效的设置 (%1)").arg(mode.trimmed()), mode.trimmed());
        // The new entry is last, so count minus one selects it; a stored " xyz " adds an item
        // captioned with "xyz" whose data is "xyz", and Save sends "xyz" on.
        index = cbSSLMode->count() - 1;
    }
    cbSSLMode->setCurrentIndex(index);
}

void TfrmNetConfig::BrowseRootCert() {
    const QString current = edtSSLRootCert->text().trimmed();
    // An empty entry opens the dialog in the application folder; otherwise in the folder of the
    // entry, resolved against FAppPath when relative, so "certs/ca.crt" opens FAppPath + "certs".
    const QString folder =
        current.isEmpty() ? FAppPath : QFileInfo(QDir(FAppPath).absoluteFilePath(current)).absolutePath();
    const QString chosen = AskOpenFile(QStringLiteral("选择CA证书文件"), folder,
                                       QStringLiteral("证书文件 (*.crt *.pem *.cer);;所有文件 (*)"));
    // A cancelled dialog returns an empty string and leaves the entry as it was; a choice is
    // converted by RootCertForIni to the form kept in the settings.
    if (!chosen.isEmpty())
        edtSSLRootCert->setText(TSysSettings::RootCertForIni(FAppPath, chosen));
}

void TfrmNetConfig::LoadSettings() {
    const TSysSettings::TServer s = TSysSettings::ReadServer(FAppPath);
    (s.Local ? btnLocal : btnNet)->setChecked(true);
    edtIP->setText(s.ServerIP);
    edtPort->setText(s.ServerPort);
    edtName->setText(s.LoginNetName);
    edtPwd->setText(s.PWD);
    // Goes through ShowSSLMode so that an unknown stored mode still shows.
    ShowSSLMode(s.SSLMode);
    edtSSLRootCert->setText(s.SSLRootCert);
}

void TfrmNetConfig::btnSaveClick() {
    // Text is passed as typed; trimming and checking are left to SaveServer.
    TSysSettings::TServer s;
    s.Local = btnLocal->isChecked();
    s.ServerIP = edtIP->text();
    s.ServerPort = edtPort->text();
    s.LoginNetName = edtName->text();
    s.PWD = edtPwd->text();
    // The item data rather than the caption, so the fallback entry from ShowSSLMode sends the raw
    // stored value.
    s.SSLMode = cbSSLMode->currentData().toString();
    s.SSLRootCert = edtSSLRootCert->text();
    QString focus;
    const TResult r = TSysSettings::SaveServer(FAppPath, s, &focus);
    if (!r) {
        // A refused value gets the cursor; a file that cannot be written keeps the dialog open.
        ShowResult(r);
        // The returned name is searched among all descendants; an empty or unknown name moves no
        // focus.
        if (auto *w = focus.isEmpty() ? nullptr : findChild<QWidget *>(focus))
            w->setFocus();
        return;
    }
    // Only a successful save shows its message and closes the dialog.
    ShowInfo(r.Message);
    accept();
}
