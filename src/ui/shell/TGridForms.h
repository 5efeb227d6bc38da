#pragma once

#include "listing/TGridSource.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;
class TDBGrid;

// Every window of the program whose grid keeps its column layout in GridDB/<form>.db: the pages
// of the menu entries (one per form class), then the grid dialogs registered beside them (the
// four pickers and the stock warning window). The shipped layouts are made from this list, and
// the layout test walks it, so a new grid window is never without its layout.
struct TGridForm {
    QString Label;                     // the menu entry, or the window's class for the others
    std::function<QWidget *()> Create; // the window, not shown yet
};
QList<TGridForm> GridForms();

// The grid of a shown window, when its rows have been read; nullptr otherwise.
TDBGrid *OpenGrid(QWidget *form);

// The layout file a window's grid reads: GridDB/<its object name>.db under the program folder.
QString GridLayoutFile(const QString &appPath, const QWidget *form);
