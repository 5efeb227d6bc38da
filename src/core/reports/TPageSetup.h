#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <QString>

// The paper of a report, from <meta name="page" content="size=A4; orientation=portrait;
// margins=15,12,15,12"> and <meta name="footer" content="第 [Page] 页 / 共 [Pages] 页">.
// The size is width x height of the sheet as it is fed; landscape turns it.
struct TPageSetup {
    QSizeF SizeMm{210, 297};
    bool Landscape = false;
    QMarginsF MarginsMm{15, 12, 15, 12}; // left, top, right, bottom
    QString Footer; // printed at the foot of every page; [Page] and [Pages] are filled in there
};
