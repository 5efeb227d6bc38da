/*
 * Builds the about dialog as a fixed-size column of labels: the title and short version in a
 * larger bold font, the file version, the Qt runtime version, the owner line, the web link, the
 * support address and a wrapped grey warning, followed by a single OK button. The web label is
 * rich text, and its link opens through QDesktopServices. ApplyAccessibleNames runs last, once all
 * the widgets exist.
 */
#include "TfrmAbout.h"

#include "datastore/Common.h"
#include "shell/TMaker.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QUrl>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget *parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *title = new QLabel(TMaker::AppTitle + QLatin1Char(' ') + ProgramShortVersion(), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    // The title font is 1.5 times the label's point size, e.g. 9 pt becomes 13.5 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    auto *version = new QLabel(QStringLiteral("详细版本号：") + ProgramFileVersion(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    // qVersion reports the Qt library loaded at run time, which can differ from the one the
    // program was built against.
    auto *runtime = new QLabel(QStringLiteral("运行环境：Qt %1").arg(QString::fromLatin1(qVersion())), this);
    auto *owner = new QLabel(QStringLiteral("版权所有 © 岑渥软件科技。保留所有权利。"), this);
    // The same address serves as both the link target and its visible text.
    auto *web = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(TMaker::WebAddress), this);
    web->setObjectName(QStringLiteral("lblWeb"));
    web->setTextFormat(Qt::RichText);
    web->setCursor(Qt::PointingHandCursor);
    connect(web, &QLabel::linkActivated, this, [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); });
    auto *contact = new QLabel(QStringLiteral("技术支持：") + TMaker::SupportMail, this);
    auto *warning = new QLabel(QStringLiteral("警告：本计算机程序受著作权法和国际公约的保护。未经授权擅自复制或传播本程序"
                                              "的部分或全部，将受到严厉的民事及刑事制裁，并将在法律许可的范围内受到最大可能的起诉。"),
                               this);
    warning->setWordWrap(true);
    // The minimum width keeps the wrapped warning from turning into a tall, narrow block.
    warning->setMinimumWidth(420);
    warning->setStyleSheet(QStringLiteral("color:#666"));

    auto *btnOK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *lay = new QVBoxLayout(this);
    lay->setSpacing(8);
    lay->setContentsMargins(24, 20, 24, 16);
    for (QWidget *w : std::initializer_list<QWidget *>{title, version, runtime, owner, web, contact})
        lay->addWidget(w);
    lay->addSpacing(8);
    lay->addWidget(warning);
    lay->addWidget(ButtonRow(this, {btnOK}));
    ApplyAccessibleNames(this);
}
