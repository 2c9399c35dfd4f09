#pragma once
#include "record/ProductRecord.h"
#include "record/TestRecord.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

// The form view: owns the records, the options, the receive buffer and the page being shown.
// It lives for the whole run; new and opened documents reuse it.
class CVelkView : public QWidget {
    Q_OBJECT
public:
    explicit CVelkView(QWidget *parent = nullptr);
    ~CVelkView() override;

    TestRecord &testRecord() { return *record; }
    ProductRecord &productRecord() { return product; }

    int displayPage = 0;
    int cursorIndex = 0;
    int wideBand = 0;
    int showMAW = 0;
    QString commPort = QStringLiteral("COM1");
    std::uint8_t receiveBuffer[5000] = {};

private:
    std::unique_ptr<TestRecord> record;
    ProductRecord product;
};
