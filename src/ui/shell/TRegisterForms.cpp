/*
 * Runs every group's registration into the form registry once per process. The static flag makes
 * later calls return at once, so several start-up paths can call it without registering anything
 * twice.
 */
#include "TFormRegistry.h"

// Each group of forms registers its pages and actions in a function of its own.
void RegisterLoginForms();
void RegisterSettingsForms();
void RegisterAdminForms();
void RegisterClassForms();
void RegisterBaseInfoForms();
void RegisterPickerForms();
void RegisterBillForms();
void RegisterMoneyForms();
void RegisterStockForms();
void RegisterMaintenanceForms();
void RegisterGoodsImportForm();
void RegisterPeripheryForms();
void RegisterReportForms();

void RegisterAllForms() {
    static bool done = false;
    if (done)
        return;
    // The flag is set before the calls, so a call made while they run also returns at once.
    done = true;
    RegisterLoginForms();
    RegisterSettingsForms();
    RegisterAdminForms();
    RegisterClassForms();
    RegisterBaseInfoForms();
    RegisterPickerForms();
    RegisterBillForms();
    RegisterMoneyForms();
    RegisterStockForms();
    RegisterMaintenanceForms();
    RegisterGoodsImportForm();
    RegisterPeripheryForms();
    RegisterReportForms();
}
