#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// The choices the master-data dialogs borrow from other windows: the class choice, the word
// lists and the employee picker. Each returns the chosen text, or an empty text when nothing was
// chosen. The picker registrations (RegisterPickerForms) set them to those windows, which open
// master-data dialogs themselves; tests replace them with scripted answers.
namespace TBaseInfoPickers {
// "12)五金工具" from the class table's tree.
std::function<QString(const QString &classTable, QWidget *parent)> &ClassChoice();
// A word of the colour (1), brand (2) or model (3, 规格) list.
std::function<QString(int kind, QWidget *parent)> &WordChoice();
// An employee's name.
std::function<QString(QWidget *parent)> &EmployeeChoice();
} // namespace TBaseInfoPickers

// Tells every open list of a master table that a dialog has saved one of its rows, so that the
// list shows it at once (also when the dialog was opened from a picker rather than the list).
class TBaseInfoEvents : public QObject {
    Q_OBJECT
public:
    static TBaseInfoEvents &Instance();

signals:
    void RowSaved(const QString &table, const QString &rowKey);
};
