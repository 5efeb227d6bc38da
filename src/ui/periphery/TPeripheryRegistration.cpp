// Registrations of the help menu: the manual (and F1, which opens it), the feedback mail and the about box.
#include "THelpKey.h"
#include "TfrmAbout.h"
#include "TfrmHelp.h"
#include "TfrmMail.h"
#include "datastore/TGlobals.h"
#include "shell/TFormRegistry.h"

void RegisterPeripheryForms() {
    THelpKey::Install();
    TFormRegistry &reg = TFormRegistry::Instance();
    reg.RegisterPage(QStringLiteral("N40"), QStringLiteral("TfrmHelp"), [] { return new TfrmHelp(Glob().sHelpFile); });
    reg.RegisterAction(QStringLiteral("N26"), [] {
        static TFeedbackMail::TCurlSender sender;
        TfrmMail form(sender, TFeedbackMail::ReadSettings(Glob().sAppPath), MainFormWidget());
        form.exec();
    });
    reg.RegisterAction(QStringLiteral("N65"), [] {
        TfrmAbout form(MainFormWidget());
        form.exec();
    });
}
