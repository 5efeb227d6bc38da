// Screenshots of the real program for the manual and for looking at what was built: a copy of
// the assembled program folder with its demo account set, the administrator signed in, the main
// window at 1280 x 800, and for each step a PNG of the window (or of the dialog it opens).
//
//   wms_shots <program folder> <output folder> <step> [<step> ...]
//
// A step is a menu entry or home-page token ("mmViewStock", "$spinout$"): the page it opens is
// shown and the main window grabbed as <step>.png; "click:<name>" clicks the shown, enabled
// button of that object name on the current page; "modal:<step>" grabs the dialog the step
// opens and closes it; "key:<key>" presses a key ("key:F1") where the keyboard is; "preview:<step>" answers
// the report window the step opens with 预览打印 and grabs the print preview (a page's 打印, say);
// "run:<command>" runs a shell command between two steps (to stop a server, say); "type:<name>=<text>" puts a
// text into the shown box of that name on the current page (or picks that entry of a drop-down list);
// "<name>=<step>" saves the picture as <name>.png. A program folder whose SysSet.ini says DBType=929 is shown
// on its server. Run under a display (xvfb-run on a machine without one).
//
// The step "layouts" writes the fitted column layout of every grid window, measured on the demo
// company with the program's font, to <output folder>/GridDB/: the layouts shipped in
// programdir/GridDB are made so (scripts/grid-layouts).
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "grid/TDBGrid.h"
#include "listing/TGridLayout.h"
#include "shell/TGridForms.h"
#include "shell/TMessageBoxes.h"
#include "shell/TSysSetIni.h"
#include "shell/Tdm.h"
#include "shell/TfrmBase.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmPage.h"
#include "shell/TfrmUI.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

bool CopyTree(const QString &from, const QString &to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

void Settle(int ms = 300) {
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(ms);
    while (wait.isActive())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Each grid window opened as the program opens it with no layout of the operator's own, its
// shown columns fitted to titles and rows, the layout written where the shipped ones are made.
int WriteLayouts(const QString &program, const QString &out) {
    QDir(program + QStringLiteral("GridDB")).removeRecursively();
    QDir().mkpath(program + QStringLiteral("GridDB"));
    QDir().mkpath(out + QStringLiteral("/GridDB"));
    int failed = 0;
    for (const TGridForm &f : GridForms()) {
        QWidget *w = f.Create();
        w->resize(1280, 800);
        w->show();
        Settle(150);
        if (TDBGrid *grid = OpenGrid(w)) {
            const QString file = out + QStringLiteral("/GridDB/") + w->objectName() + QStringLiteral(".db");
            const bool saved = TGridLayout::Write(file, grid->FittedLayout());
            std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(file));
            failed += saved ? 0 : 1;
        } else if (!w->findChildren<TDBGrid *>().isEmpty()) {
            std::fprintf(stderr, "%s: the list was not read\n", qPrintable(f.Label));
            ++failed;
        }
        w->close();
        delete w;
        Settle(50);
    }
    return failed;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: wms_shots <program folder> <output folder> <step> [<step> ...]\n");
        return 2;
    }
    if (const QString family = InstalledChineseFont(); !family.isEmpty()) {
        QFont f(family);
        f.setPointSize(10);
        app.setFont(f);
    }
    TMessageBoxes boxes;
    SetMessages(&boxes);
    QTemporaryDir dir;
    const QString program = dir.path() + QStringLiteral("/program/");
    if (!CopyTree(QDir(QString::fromLocal8Bit(argv[1])).absolutePath(), program)) {
        std::fprintf(stderr, "cannot copy the program folder\n");
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    ActiveSession().sDBName = QStringLiteral("默认账套");
    Glob().iDBType = TSysSetIni::ReadStartSwitches(program).DBType;
    Tdm dm(program);
    if (const TResult r = dm.DataModuleCreate(); !r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.Message));
        return 1;
    }
    ActiveSession().sUserCode = QStringLiteral("admin");
    ActiveSession().sUserName = QStringLiteral("超级管理员");
    TfrmMain main;
    main.setWindowState(Qt::WindowNoState);
    main.resize(1280, 800);
    main.show();
    Settle();
    int failed = 0;
    for (int i = 3; i < argc; ++i) {
        QString step = QString::fromLocal8Bit(argv[i]);
        QString name;
        // A picture's name is a plain word before "=" (a command of a run step may hold "=" too).
        static const QRegularExpression named(QStringLiteral("^([A-Za-z0-9_-]+)="));
        if (const QRegularExpressionMatch m = named.match(step); m.hasMatch()) {
            const qsizetype eq = m.capturedLength(1);
            name = step.left(eq);
            step = step.mid(eq + 1);
        }
        const bool preview = step.startsWith(QLatin1String("preview:"));
        if (preview)
            step = QStringLiteral("modal:") + step.mid(8);
        const bool modal = step.startsWith(QLatin1String("modal:"));
        if (step == QLatin1String("layouts")) {
            failed += WriteLayouts(program, out);
            continue;
        }
        if (modal)
            step = step.mid(6);
        if (name.isEmpty())
            name = QString(step).remove(QLatin1Char('$')).replace(QLatin1Char(':'), QLatin1Char('-'));
        const QString file = out + QLatin1Char('/') + name + QStringLiteral(".png");
        bool saved = false;
        if (preview) {
            // The report window: 预览打印 and 确定; its preview is shown at a size that reads.
            QTimer::singleShot(600, [&] {
                QWidget *w = QApplication::activeModalWidget();
                auto *choice = w ? w->findChild<QAbstractButton *>(QStringLiteral("rbPreview")) : nullptr;
                auto *ok = w ? w->findChild<QAbstractButton *>(QStringLiteral("btnOK")) : nullptr;
                if (!choice || !ok)
                    return;
                choice->setChecked(true);
                QTimer::singleShot(800, [&] {
                    if (QWidget *d = QApplication::activeModalWidget();
                        d && d->objectName() == QLatin1String("dlgPreview")) {
                        d->resize(1280, 860);
                        Settle(800);
                        saved = d->grab().save(file);
                        d->close();
                    }
                });
                ok->click();
                if (w->isVisible())
                    w->close();
            });
        } else if (modal) {
            QTimer::singleShot(600, [&] {
                if (QWidget *w = QApplication::activeModalWidget()) {
                    saved = w->grab().save(file);
                    w->close();
                }
            });
        }
        if (step.startsWith(QLatin1String("run:"))) {
            const int rc = QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), step.mid(4)});
            std::printf("%s %s\n", rc == 0 ? "ran" : "FAILED", qPrintable(step.mid(4)));
            failed += rc == 0 ? 0 : 1;
            continue;
        }
        if (step.startsWith(QLatin1String("type:"))) {
            // "type:<name>=<text>": the text into the shown, enabled box of that name on the
            // current page (a drop-down list picks the entry with that text).
            const QString typed = step.mid(5);
            const qsizetype eq = typed.indexOf(QLatin1Char('='));
            const QString box = typed.left(eq), text = eq < 0 ? QString() : typed.mid(eq + 1);
            QWidget *w = main.ActivePage() ? main.ActivePage()->findChild<QWidget *>(box) : nullptr;
            auto *edit = qobject_cast<QLineEdit *>(w);
            auto *combo = qobject_cast<QComboBox *>(w);
            if (!w || !w->isVisible() || !w->isEnabled() || (!edit && !combo)) {
                std::fprintf(stderr, "no box %s to type into\n", qPrintable(box));
                failed += 1;
            } else if (edit) {
                edit->setText(text);
            } else if (combo->findText(text) >= 0) {
                combo->setCurrentIndex(combo->findText(text));
            } else if (combo->isEditable()) {
                combo->setEditText(text);
            } else {
                std::fprintf(stderr, "no entry %s in %s\n", qPrintable(text), qPrintable(box));
                failed += 1;
            }
            continue;
        }
        if (step.startsWith(QLatin1String("key:"))) {
            // "key:F1": the key pressed where the keyboard is, on the current page.
            const QKeyCombination key = QKeySequence(step.mid(4))[0];
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &main;
            QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
            QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        } else if (step.startsWith(QLatin1String("click:"))) {
            auto *b = main.ActivePage() ? main.ActivePage()->findChild<QAbstractButton *>(step.mid(6)) : nullptr;
            if (b && b->isVisible() && b->isEnabled())
                b->click();
            else
                std::fprintf(stderr, "no button %s to click\n", qPrintable(step.mid(6)));
        } else if (step.startsWith(QLatin1Char('$'))) {
            main.HomePage()->LinkClicked(QUrl(step));
        } else {
            main.RunEntry(step);
        }
        Settle(modal ? 100 : 500);
        if (!modal)
            saved = main.grab().save(file);
        std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(file));
        failed += saved ? 0 : 1;
    }
    main.CloseAllPages();
    return failed ? 1 : 0;
}
