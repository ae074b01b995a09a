// Build step: writes the template database (every table and index of the schema registry,
// stamped with the schema version) to the path given as the only argument.

#include "data/local/schema_registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <cstdio>

namespace {

bool run(sqlite3 *db, const QByteArray &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "brindo_template_db: %s\n", error ? error : "unknown error");
    sqlite3_free(error);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brindo_template_db <output.db>\n");
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString partial = target + QStringLiteral(".part");
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(partial);

    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(partial).constData(), &db) == SQLITE_OK;
    ok = ok && run(db, "PRAGMA journal_mode = DELETE;");
    ok = ok && run(db, Schema::createScript().toUtf8());
    ok = ok && run(db, QByteArray("PRAGMA user_version = ") + QByteArray::number(Schema::version));
    ok = ok && run(db, "VACUUM;");
    sqlite3_close(db);

    // Written under a temporary name so an interrupted build leaves no half file behind.
    ok = ok && (!QFile::exists(target) || QFile::remove(target)) && QFile::rename(partial, target);
    if (!ok) {
        QFile::remove(partial);
        std::fprintf(stderr, "brindo_template_db: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
