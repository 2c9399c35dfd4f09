#pragma once
#include <QString>

// The product under test: what the report's header and the document's first fields say about it.
struct ProductRecord {
    QString type;
    int number = 1;
    QString manufacturer = QStringLiteral("Kestrum");
    QString temperature = QStringLiteral("25");
    QString humidity = QStringLiteral("75");
    QString inspector;
    QString checker;
    int printNames = 0;
};
