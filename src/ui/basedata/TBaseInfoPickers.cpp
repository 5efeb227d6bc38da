/*
 * Holds the three shared picker hooks and the event hub as function-local statics, so each
 * accessor returns the same object on every call and callers assign through the returned
 * reference.
 */
#include "TBaseInfoPickers.h"

namespace TBaseInfoPickers {

std::function<QString(const QString &, QWidget *)> &ClassChoice() {
    static std::function<QString(const QString &, QWidget *)> choice;
    return choice;
}

std::function<QString(int, QWidget *)> &WordChoice() {
    static std::function<QString(int, QWidget *)> choice;
    return choice;
}

std::function<QString(QWidget *)> &EmployeeChoice() {
    static std::function<QString(QWidget *)> choice;
    return choice;
}

} // namespace TBaseInfoPickers

TBaseInfoEvents &TBaseInfoEvents::Instance() {
    static TBaseInfoEvents events;
    return events;
}
