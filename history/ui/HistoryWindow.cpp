/*
 * Builds the window for browsing past test results and ties its controls to one table model. The
 * filter controls are read only when find() runs; it packs them into a HistoryFilter for the
 * model, whose signals then write the status line. The same model supplies the view, the row
 * count, the document paths and the CSV, so opening and exporting follow its current rows. The
 * constructor makes the signal connections before its last two calls, find() and refreshTypes(),
 * so that no answer to them is missed.
 */
#include "history/ui/HistoryWindow.h"

#include "history/HistoryCsv.h"
#include "history/ui/StatisticsView.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SafeFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Shared by the readFailed and searched handlers, so both failures read the same in the status
// line.
QString readError(const QString &error)
{
    return tx("The results history cannot be read: %1", "无法读取测试结果历史记录：%1").arg(error);
}

// The field starts disabled to match its check box, which starts unchecked; the toggled connection
// in the constructor keeps the two in step afterwards.
QDateEdit *dateEdit(QWidget *parent)
{
    auto *edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setEnabled(false);
    return edit;
}

} // namespace

HistoryWindow::HistoryWindow(const HistorySettings &settings, std::function<bool(const QString &)> open,
                             QWidget *parent)
    : QWidget(parent, Qt::Window), rows(settings), openDocument(std::move(open))
{
    setWindowTitle(tx("History", "历史记录"));
    resize(960, 540);

    type = new QComboBox(this);
    type->setEditable(true);
    type->setMinimumContentsLength(12);
    number = new QLineEdit(this);
    // The upper bound is the largest 32-bit int, so a number the validator accepts converts in
    // find() without overflow.
    number->setValidator(new QIntValidator(0, 2147483647, number));
    number->setMaximumWidth(110);
    fromOn = new QCheckBox(tx("From", "从"), this);
    from = dateEdit(this);
    toOn = new QCheckBox(tx("To", "到"), this);
    to = dateEdit(this);
    connect(fromOn, &QCheckBox::toggled, from, &QWidget::setEnabled);
    connect(toOn, &QCheckBox::toggled, to, &QWidget::setEnabled);
    auto *findButton = new QPushButton(tx("Find", "查找"), this);
    findButton->setDefault(true);
    connect(findButton, &QPushButton::clicked, this, &HistoryWindow::find);
    connect(number, &QLineEdit::returnPressed, this, &HistoryWindow::find);
    connect(type->lineEdit(), &QLineEdit::returnPressed, this, &HistoryWindow::find);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(tx("Type", "产品型号"), this));
    filters->addWidget(type);
    filters->addWidget(new QLabel(tx("Number", "产品编号"), this));
    filters->addWidget(number);
    filters->addWidget(fromOn);
    filters->addWidget(from);
    filters->addWidget(toOn);
    filters->addWidget(to);
    filters->addWidget(findButton);
    filters->addStretch(1);

    view = new QTableView(this);
    // The view does not take ownership; the model is a member of the window.
    view->setModel(&rows);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    // Sizing to the contents would read every row; the widths are fixed instead.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setDefaultSectionSize(90);
    view->setColumnWidth(HistoryColumnIndex("recorded_at"), 140);
    view->setColumnWidth(HistoryColumnIndex("document_path"), 200);
    // The indicator must be set before sorting is enabled: setSortingEnabled(true) sorts at once
    // by whatever column and order the header shows, which would otherwise replace the model's own
    // order.
    view->horizontalHeader()->setSortIndicator(rows.sortColumn(), rows.sortOrder());
    view->setSortingEnabled(true);
    connect(view, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { openRow(index.row()); });

    status = new QLabel(this);
    // Error texts and file paths end up here; as plain text, a "<" in them is shown and not read
    // as markup.
    status->setTextFormat(Qt::PlainText);
    connect(&rows, &HistoryTableModel::readFailed, this,
            [this](const QString &error) { status->setText(readError(error)); });
    // A search, and a sort (which searches again in the new order), run on the reader's thread;
    // the window says it waits until the answer comes.
    connect(&rows, &HistoryTableModel::searchStarted, this, [this] {
        status->setText(tx("Waiting for the results history...", "正在等待测试结果历史记录..."));
    });
    // An empty error means the search succeeded, and only then is the row count shown.
    connect(&rows, &HistoryTableModel::searched, this, [this](const QString &error) {
        status->setText(error.isEmpty() ? tx("%1 results", "共 %1 条结果").arg(rows.totalRows())
                                        : readError(error));
    });
    connect(&rows, &HistoryTableModel::typesRead, this, [this](const QStringList &types) {
        // Clearing an editable combo box also clears its edit field, so the text is kept and put
        // back; setCurrentText restores it even when it is not among the new types. The blank
        // first item lets the user drop the type from the filter.
        const QString current = type->currentText();
        type->clear();
        type->addItem(QString());
        type->addItems(types);
        type->setCurrentText(current);
    });
    exporter = new QPushButton(tx("Export CSV...", "导出 CSV..."), this);
    connect(exporter, &QPushButton::clicked, this, &HistoryWindow::exportRows);
    auto *closeButton = new QPushButton(tx("Close", "关闭"), this);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(status, 1);
    bottom->addWidget(exporter);
    bottom->addWidget(closeButton);

    auto *results = new QWidget(this);
    auto *resultsLayout = new QVBoxLayout(results);
    resultsLayout->addLayout(filters);
    resultsLayout->addWidget(view, 1);
    resultsLayout->addLayout(bottom);
    statistics = new StatisticsView(settings, this);
    tabs = new QTabWidget(this);
    tabs->addTab(results, tx("Results", "测试结果"));
    tabs->addTab(statistics, tx("Statistics", "统计"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);

    // The suffix test ignores case: "run1" becomes "run1.csv", while "run1.CSV" stays as it is. A
    // cancelled dialog gives an empty path, which must stay empty because exportRows() takes it as
    // a cancel.
    askExportPath = [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, tx("Export CSV", "导出 CSV"), QStringLiteral("history.csv"),
                                         tx("CSV files (*.csv)", "CSV 文件 (*.csv)"));
        return path.isEmpty() || path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
                   ? path
                   : path + QStringLiteral(".csv");
    };

    find();
    refreshTypes();
}

// Only asks for the types; the combo box is filled by the typesRead handler.
void HistoryWindow::refreshTypes()
{
    rows.requestTypes();
}

// Starts from a fresh filter each time, so a date whose box is unchecked keeps its default value
// and nothing carries over from the previous search.
void HistoryWindow::find()
{
    HistoryFilter filter;
    filter.productType = type->currentText().trimmed();
    bool ok = false;
    // An empty field and a typed 0 both convert to 0; `ok` tells them apart. Empty text gives
    // hasNumber false, "0" gives hasNumber true.
    filter.productNumber = number->text().trimmed().toInt(&ok);
    filter.hasNumber = ok;
    if (fromOn->isChecked())
        filter.from = from->date();
    if (toOn->isChecked())
        filter.to = to->date();
    rows.select(filter);
}

void HistoryWindow::openRow(int row)
{
    const QString path = rows.documentPath(row);
    if (path.isEmpty()) {
        status->setText(tx("This result was not saved in a document.", "这条结果没有保存在文档中。"));
        return;
    }
    // Puts the row count back, since an earlier double-click may have left the "not saved" message
    // in the status line.
    status->setText(tx("%1 results", "共 %1 条结果").arg(rows.totalRows()));
    // Calling an empty std::function throws, so a window built without an opener just does nothing
    // here.
    if (openDocument)
        openDocument(path);
}

bool HistoryWindow::exportCsv(const QString &path)
{
    // The whole CSV is built in memory before the target file is touched. An empty array means
    // failure: the model's last error is the reason if there is one, else a general text about an
    // unreadable row.
    const QByteArray csv = HistoryCsv(rows);
    QString reason;
    if (csv.isEmpty())
        reason = rows.lastError().isEmpty() ? tx("A row could not be read.", "有一行结果无法读取。")
                                            : rows.lastError();
    else if (ReplaceFileSafely(path, csv, &reason))
        return true;
    // Both values go in with a single arg() call, so a "%2" that happens to be in the path is not
    // replaced by the reason.
    showMessage(tx("Cannot export the results to \"%1\".\n%2", "无法把结果导出到“%1”。\n%2")
                    .arg(QDir::toNativeSeparators(path), reason),
                QString(), MsgIcon::Error, MsgButtons::Ok);
    return false;
}

void HistoryWindow::exportRows()
{
    // An unset askExportPath is treated like a cancelled dialog. The status line changes only
    // after a successful write, as exportCsv() reports its own failures.
    const QString path = askExportPath ? askExportPath() : QString();
    if (!path.isEmpty() && exportCsv(path))
        status->setText(tx("%1 results exported to %2.", "已把 %1 条结果导出到 %2。")
                            .arg(rows.totalRows())
                            .arg(QDir::toNativeSeparators(path)));
}
