/*
 * Sets up a database with one cash account and an opening statement, freezes the clock, and builds
 * a finance repository over DAOs that share that database. Tests add rows through statement() and
 * read the whole table back as text through statements(), so that expectations can be written as
 * plain strings. The destructor drains the global thread pool before the members go away, since
 * queued work may still use the DAOs.
 */
#pragma once

#include "foundation/utils/clock.h"
#include "data/local/daos/account_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/statement_dao.h"
#include "application/finance/data/finance_repository.h"
#include "support/catalogue_fixture.h"

#include <QThreadPool>

#include <memory>

// 2025-03-10 10:00 in Jakarta, and the cash account "Kas" holding 10.000 since the day before.
struct FinanceFixture : CatalogueFixture
{
    static constexpr qint64 Now = 1741575600;
    static constexpr qint64 DayStart = 1741539600; // 2025-03-10 00:00:00 Jakarta

    FinanceFixture()
    {
        sql("INSERT INTO accounts (id, type, subtype, name, description, is_deleted)"
            " VALUES ('kas', 'Asset', 'Cash', 'Kas', 'Kas', 0)");
        // One hour before the day starts is 23:00 on 9 March, so the opening balance is not part
        // of today's movements.
        statement("seed", "TRX/250309/001", "kas", 10000, DayStart - 3600);
    }
    // Workers hold the repository, which writes through the DAOs this fixture owns.
    ~FinanceFixture() { QThreadPool::globalInstance()->waitForDone(); }

    void statement(const QString &id, const QString &number, const SqlValue &account, qint64 amount,
                   qint64 at, const QString &description = {}, bool deleted = false)
    {
        // The sign chooses the type and stays in the stored amount: -500 becomes a Credit of -500,
        // while 0 counts as a Debit.
        sql("INSERT INTO account_statements (id, number, type, account, amount, created_at,"
            " entity, description, is_deleted) VALUES (?, ?, ?, ?, ?, ?, 'Manual', ?, ?)",
            {id, number, amount < 0 ? "Credit" : "Debit", account, amount, at, description,
             deleted ? 1 : 0});
    }

    // The statement rows as "number|type|account|amount|entity|description", by number.
    QStringList statements()
    {
        QStringList out;
        for (const ResultRow &row : db.connection().select(
                 QStringLiteral("SELECT number, type, account, amount, entity, description"
                                " FROM account_statements ORDER BY number"))) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i)
                values << (row.at(i).isNull() ? QStringLiteral("NULL") : row.at(i).toText());
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    ScopedFixedClock clock{Now};
    // The DAOs must stay declared above the repository, whose initializer takes them.
    AccountDao accounts{db};
    StatementDao statementDao{db};
    SettingDao settings{db};
    std::shared_ptr<FinanceRepository> repository =
        std::make_shared<FinanceRepository>(accounts, statementDao, settings, recorder);
};
