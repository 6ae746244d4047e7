#include "processutil.h"
#include "testutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString example(const char *name)
{
    return QStringLiteral(MARULA_EXAMPLES_DIR "/") + QLatin1String(name);
}

} // namespace

class tst_Dump : public QObject
{
    Q_OBJECT

private slots:
    void dumpsTheModel();
    void failures_data();
    void failures();
    void everyCorpusFileDumpsOrFailsCleanly();
};

void tst_Dump::dumpsTheModel()
{
    const ConvertRun run = runConvert({ QStringLiteral("--dump"), example("order-handling.pnml") });
    QCOMPARE(run.exitCode, 0);
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(root.value("name").toString(), QStringLiteral("Order handling"));
    const QJsonObject net = root.value("net").toObject();
    QCOMPARE(net.value("roles").toObject().value("clerk").toString(), QStringLiteral("Clerk"));
    const QJsonObject first = net.value("nodes").toArray().first().toObject();
    QCOMPARE(first.value("kind").toString(), QStringLiteral("transition"));
    QVERIFY(first.value("description").isNull());
    QCOMPARE(first.value("emitter").toBool(), true);

    const ConvertRun empty = runConvert({ QStringLiteral("--dump"), QStringLiteral(MARULA_SHARED_DIR "/corpus/jl-empty-page.pnml") });
    if (empty.exitCode == 0) {
        const QJsonObject page = QJsonDocument::fromJson(empty.out).object().value("net").toObject().value("nodes").toArray().first().toObject();
        QCOMPARE(page.value("kind").toString(), QStringLiteral("page"));
        QVERIFY(page.value("subNet").isObject());
    }
}

void tst_Dump::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("document");   // written to FILE; MISSING names no file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("not PNML") << QStringList{ "--dump", "FILE" } << QByteArray("<net/>") << 1
                              << "Parse error at line 1, column 7:\nThe file is not a PNML file.\n";
    QTest::newRow("missing file") << QStringList{ "--dump", "MISSING" } << QByteArray() << 1
                                  << "Cannot read file MISSING:\n";
    QTest::newRow("unknown option") << QStringList{ "--frobnicate" } << QByteArray() << 2 << "frobnicate";
    QTest::newRow("dump without a file") << QStringList{ "--dump" } << QByteArray() << 2 << "dump";
    QTest::newRow("dump with two files") << QStringList{ "--dump", "FILE", "FILE" } << QByteArray("<pnml/>") << 2 << "one file";
}

void tst_Dump::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, document);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.pnml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document);
    file.close();
    const QString missing = dir.filePath(QStringLiteral("missing.pnml"));
    for (QString &argument : arguments)
        argument.replace(QLatin1String("FILE"), path).replace(QLatin1String("MISSING"), missing);
    message.replace(QLatin1String("MISSING"), missing);

    const ConvertRun run = runConvert(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void tst_Dump::everyCorpusFileDumpsOrFailsCleanly()
{
    SKIP_WITHOUT_CORPUS();
    for (const QString &path : corpusFiles()) {
        const ConvertRun run = runConvert({ QStringLiteral("--dump"), path });
        if (run.exitCode == 1) {
            QVERIFY2(run.err.contains(QLatin1String("Parse error at line ")), qPrintable(path + run.err));
            continue;
        }
        QVERIFY2(run.exitCode == 0, qPrintable(path));
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(run.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(path + error.errorString()));
        QVERIFY2(json.object().contains(QLatin1String("net")), qPrintable(path));
    }
}

QTEST_MAIN(tst_Dump)
#include "tst_dump.moc"
