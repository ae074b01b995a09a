#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

// Every read provider says what it follows: the tables of the main database it reads, or the
// cloud collection whose writes it follows (the outbox counts follow the outbox signal). A read
// that names neither shows stale rows until some unrelated change rebuilds it.
namespace {

// A top-level definition of a source file: its first line and its whole text.
struct Definition
{
    QString head;
    QString text;
};

// Splits a file at the lines that start a definition at column 0; a template head joins the
// definition under it.
QList<Definition> definitionsOf(const QString &source)
{
    static const QRegularExpression start(QStringLiteral("^[A-Za-z_]"));
    QList<Definition> found;
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        const bool starts = start.match(line).hasMatch()
                            && !line.startsWith(QLatin1String("namespace"))
                            && !line.startsWith(QLatin1String("using "));
        const bool joinsTemplate = !found.isEmpty()
                                   && found.last().head.startsWith(QLatin1String("template<"))
                                   && !found.last().text.contains(QLatin1Char('\n'));
        if (starts && !joinsTemplate)
            found.append({line, line});
        else if (!found.isEmpty())
            found.last().text += QLatin1Char('\n') + line;
    }
    return found;
}

bool namesWhatItFollows(const QString &text, const QSet<QString> &helpers)
{
    for (const char *declaration :
         {"readsTables(", "followsCollections(", "syncQueueRevisionProvider"}) {
        if (text.contains(QLatin1String(declaration)))
            return true;
    }
    for (const QString &helper : helpers) {
        if (QRegularExpression(QStringLiteral("\\b%1[<(]").arg(helper)).match(text).hasMatch())
            return true;
    }
    return false;
}

// The read providers of one file that name neither, as "file: provider".
QStringList silentReadsIn(const QString &path, const QString &source)
{
    static const QRegularExpression provider(QStringLiteral(
        "^(?:extern\\s+)?(?:const\\s+)?(?:NotifierProvider|Provider|ProviderFamily)<"));
    static const QRegularExpression providerName(QStringLiteral("QStringLiteral\\(\"(\\w+)\"\\)"));
    static const QRegularExpression function(
        QStringLiteral("^(?:template<[^\\n]*>\\n)?[\\w:<>,\\s\\*&]*?(\\w+)\\("));
    static const QRegularExpression reads(
        QStringLiteral("readOnWorker<|readWhenReady<|cloudFirst\\(|->reload\\(\\)"));

    const QList<Definition> definitions = definitionsOf(source);
    // Helpers of the file that name what they follow, also through other such helpers.
    QHash<QString, QString> functions;
    for (const Definition &d : definitions) {
        if (provider.match(d.head).hasMatch())
            continue;
        if (const QRegularExpressionMatch m = function.match(d.text); m.hasMatch())
            functions.insert(m.captured(1), d.text);
    }
    QSet<QString> helpers;
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = functions.cbegin(); it != functions.cend(); ++it) {
            if (!helpers.contains(it.key()) && namesWhatItFollows(it.value(), helpers)) {
                helpers.insert(it.key());
                grew = true;
            }
        }
    }
    QStringList silent;
    for (const Definition &d : definitions) {
        if (!provider.match(d.head).hasMatch() || !reads.match(d.text).hasMatch()
            || namesWhatItFollows(d.text, helpers))
            continue;
        silent << path + QStringLiteral(": ") + providerName.match(d.text).captured(1);
    }
    return silent;
}

} // namespace

TEST(ReadDeclarationsTest, TheWalkerFindsAReadThatNamesNeither)
{
    const QString source = QStringLiteral(
        "namespace {\n"
        "void followUnits(ProviderRef &ref)\n{\n    readsTables(ref, "
        "{Tables::MeasurementUnits});\n}\n"
        "} // namespace\n"
        "const NotifierProvider<FutureNotifier<int>> namedProvider(\n"
        "    QStringLiteral(\"namedProvider\"), [](ProviderRef &ref) {\n"
        "        followUnits(ref);\n        return readOnWorker<int>(ref, [] { return 1; });\n"
        "    });\n"
        "const NotifierProvider<FutureNotifier<int>> cloudProvider(\n"
        "    QStringLiteral(\"cloudProvider\"), [](ProviderRef &ref) {\n"
        "        followsCollections(ref, {QStringLiteral(\"Branches\")});\n"
        "        return readOnWorker<int>(ref, [] { return 1; });\n    });\n"
        "const NotifierProvider<FutureNotifier<int>> silentProvider(\n"
        "    QStringLiteral(\"silentProvider\"), [](ProviderRef &ref) {\n"
        "        return readOnWorker<int>(ref, [] { return 1; });\n    });\n"
        "const Provider<int> plainProvider(QStringLiteral(\"plainProvider\"), [](ProviderRef &) {\n"
        "    return 1;\n});\n");
    EXPECT_EQ(silentReadsIn(QStringLiteral("x.cpp"), source),
              QStringList{QStringLiteral("x.cpp: silentProvider")});
}

TEST(ReadDeclarationsTest, EveryReadProviderNamesItsTablesOrTheCollectionItFollows)
{
    const QString root = QStringLiteral(BRINDO_SOURCE_DIR);
    QStringList silent;
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        silent << silentReadsIn(path.mid(root.size() + 1), QString::fromUtf8(file.readAll()));
    }
    ASSERT_GT(files, 100) << "no sources under " << root.toStdString();
    EXPECT_TRUE(silent.isEmpty()) << silent.join(QLatin1Char('\n')).toStdString();
}
