#include "record/CVelkDoc.h"

#include "platform/Language.h"

#include <QFileInfo>

void CVelkDoc::setPathName(const QString &value)
{
    path = value;
    docTitle = value.isEmpty() ? QString() : QFileInfo(value).fileName();
}

QString CVelkDoc::displayTitle() const
{
    return docTitle.isEmpty() ? tx("Untitled", "无标题") : docTitle;
}
