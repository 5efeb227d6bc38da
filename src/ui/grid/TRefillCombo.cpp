#include "TRefillCombo.h"

#include "datastore/TMessages.h"
#include "datastore/TQuery.h"

// Runs the refill before the list opens; a database error is shown and the list still opens with
// its old items.
void TRefillCombo::showPopup() {
    if (BeforePopup) {
        try {
            BeforePopup();
        } catch (const TDbError &e) {
            ShowError(e.Text());
        }
    }
    QComboBox::showPopup();
}
