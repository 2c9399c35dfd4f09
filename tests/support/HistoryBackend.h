#pragma once
#include "history/HistoryDatabase.h"
#include "history/HistorySettings.h"
#include "tests/support/PostgresHistory.h"
#include "tests/support/TempPostgres.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The two databases the results history is tested on, through the same code.
enum class Backend { Sqlite, Postgres };

inline void PrintTo(Backend backend, std::ostream *os)
{
    *os << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

inline std::string BackendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

// A fresh, empty results history: SQLite in the test's own folder, or a new database on a
// PostgreSQL server the test starts for itself, its password handed over the way the program
// takes it (the environment).
class HistoryBackend {
public:
    ~HistoryBackend()
    {
        if (server)
            qunsetenv(kHistoryPasswordVariable);
    }
    // False with the reason when the PostgreSQL server cannot be started here. A PostgreSQL
    // database gets its schema as the administrator makes it, unless `withSchema` is false.
    bool start(Backend backend, QString *why, bool withSchema = true)
    {
        settings.dataFolder = data.path();
        if (backend == Backend::Sqlite)
            return true;
        server = std::make_unique<TempPostgres>();
        return UsePostgresHistory(*server, &settings, why) &&
               (!withSchema || ApplyPostgresSchema(settings, why));
    }

    // The rows a statement gives, read on a connection of the test's own that leaves the schema
    // as it finds it.
    std::vector<QVariantList> rows(const QString &sql)
    {
        std::vector<QVariantList> result;
        HistoryDatabase db(settings, QStringLiteral("test-probe"));
        QString error;
        if (!db.open(&error, HistorySchemaUse::AsItIs)) {
            ADD_FAILURE() << error.toStdString();
            return result;
        }
        QSqlQuery q(db.connection());
        if (!q.exec(sql)) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return result;
        }
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << StoredHistoryValue(q.value(c));
            result.push_back(row);
        }
        return result;
    }
    // The one value a statement gives.
    QVariant value(const QString &sql)
    {
        const std::vector<QVariantList> r = rows(sql);
        return r.empty() || r.front().isEmpty() ? QVariant() : r.front().front();
    }

    QTemporaryDir data;
    HistorySettings settings;
    std::unique_ptr<TempPostgres> server;
};

// A test run once on each backend; skipped with the reason where PostgreSQL cannot be started.
class HistoryBackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        QString why;
        if (!backend.start(GetParam(), &why))
            GTEST_SKIP() << "PostgreSQL server could not be started: " << why.toStdString();
    }
    HistoryBackend backend;
};
