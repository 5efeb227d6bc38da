#include "TBaseInfoPickers.h"

#include "TfrmClassSelect.h"
#include "TfrmPickList.h"
#include "TfrmSelectEmp.h"

namespace TBaseInfoPickers {

std::function<QString(const QString &, QWidget *)> &ClassChoice() {
    static std::function<QString(const QString &, QWidget *)> choice =
        [](const QString &table, QWidget *parent) { return TfrmClassSelect::Choose(table, parent); };
    return choice;
}

std::function<QString(int, QWidget *)> &WordChoice() {
    static std::function<QString(int, QWidget *)> choice = [](int kind, QWidget *parent) {
        return TfrmPickList::Choose(kind, parent);
    };
    return choice;
}

std::function<QString(QWidget *)> &EmployeeChoice() {
    static std::function<QString(QWidget *)> choice = [](QWidget *parent) {
        return TfrmSelectEmp::Pick(parent);
    };
    return choice;
}

} // namespace TBaseInfoPickers

TBaseInfoEvents &TBaseInfoEvents::Instance() {
    static TBaseInfoEvents events;
    return events;
}
