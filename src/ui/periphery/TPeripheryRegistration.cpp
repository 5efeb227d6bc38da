// Registrations of the help menu's feedback mail and about box.
#include "TfrmAbout.h"
#include "TfrmMail.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"

void RegisterPeripheryForms() {
    TFormRegistry &reg = TFormRegistry::Instance();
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
