#include "report/ui/ReportPrinter.h"

#include "platform/ui/QPainterSurface.h"

#include <QPagedPaintDevice>
#include <QPainter>

bool PaintReport(QPagedPaintDevice &device, const ReportJob &job, const std::vector<int> &pages,
                 const QDate &today)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    bool first = true;
    for (int page : pages) {
        if (!first && !device.newPage()) {
            painter.end();
            return false;
        }
        first = false;
        QPainterSurface surface(painter, device.width(), device.height());
        DrawReportPage(surface, job, page, today);
    }
    return painter.end();
}
