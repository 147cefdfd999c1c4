// The operator's chores on the server: its version, an empty database for the suite's data,
// and backups. A backup taken while the server serves and another connection keeps writing
// is one consistent moment of the database, whole, and serves again; the targets an
// operator may name, and the ones refused.

#include "apurfat_version.h"
#include "framework/net/rpc_client.h"
#include "server/db/database.h"
#include "server_cli.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

int count(server::Database& db, const QString& sql) {
    return db.scalar(sql).toInt();
}

// Another client of the database writing pairs of rows, one transaction a pair, until
// stopped: a copy holding an odd number of rows caught a transaction halfway.
class PairWriter {
public:
    explicit PairWriter(const QString& file) : m_file(file) {
        server::Database db(file, server::Database::Mode::OpenExisting);
        db.execOnce(QStringLiteral("CREATE TABLE LASTRO (N INTEGER, METADE INTEGER, DADOS BLOB)"));
        // Enough pages that the copy takes a moment.
        db.execOnce(QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                                   "FROM s WHERE n < 6000) INSERT INTO LASTRO SELECT n / 2, "
                                   "n % 2, randomblob(1024) FROM s"));
        m_thread = std::thread([this] { run(); });
    }
    ~PairWriter() { stop(); }

    int committed() const { return m_committed; }
    // Stops and returns what went wrong, if anything.
    QString stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }

private:
    void run() {
        try {
            server::Database db(m_file, server::Database::Mode::OpenExisting);
            const QString insert =
                QStringLiteral("INSERT INTO LASTRO VALUES (-1, ?, randomblob(1024))");
            while (!m_stop) {
                server::Transaction tx(db);
                db.exec(insert, {0});
                db.exec(insert, {1});
                tx.commit();
                ++m_committed;
            }
        } catch (const std::exception& e) {
            m_error = QString::fromUtf8(e.what());
        }
    }

    QString m_file;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_committed{0};
    QString m_error;
    std::thread m_thread;
};

// A file in SQLite's rollback-journal format stands alone; one in WAL format needs the log
// beside it (bytes 18 and 19 of the header: 1 and 1, or 2 and 2).
bool standsAlone(const QString& file) {
    QFile f(file);
    const QByteArray header = f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
    return header.size() == 20 && header.at(18) == 1 && header.at(19) == 1;
}

// Every file of the folder and of its subfolders, by relative path, with its size.
QMap<QString, qint64> filesIn(const QString& folder) {
    QMap<QString, qint64> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), QFileInfo(path).size());
    }
    return files;
}

} // namespace

class TstOperatorChores : public QObject {
    Q_OBJECT

    QTemporaryDir m_templateDir;
    QString m_demo; // a demo database, copied by each case that needs one

    QString freshDemo(const QTemporaryDir& dir) {
        const QString file = dir.filePath("apurfat.sqlite");
        QFile::copy(m_demo, file);
        return file;
    }

private slots:
    void initTestCase() {
        m_demo = m_templateDir.filePath("demo.sqlite");
        QCOMPARE(runServer({"--init-demo", "--db", m_demo}).status, 0);
    }

    void versionIsThePackagesVersion() {
        const CommandOutcome version = runServer({"--version"});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out.trimmed(), QStringLiteral("apurfat-server " APURFAT_VERSION));
    }

    void initMakesTheSchemaWithoutData() {
        QTemporaryDir dir;
        const QString db = dir.filePath("apurfat.sqlite");
        QCOMPARE(runServer({"--init", "--init-demo", "--db", db}).status, 2);
        QCOMPARE(runServer({"--init", "--db", db}).status, 0);
        server::Database sqlite(db, server::Database::Mode::OpenExisting);
        QCOMPARE(count(sqlite, "SELECT COUNT(*) FROM FILIAL") +
                     count(sqlite, "SELECT COUNT(*) FROM USUARIO"),
                 0);
    }

    void aBackupWhileTheServerWritesIsOneConsistentMoment() {
        QTemporaryDir dir;
        const QString db = freshDemo(dir);
        const QString copy = dir.filePath("copia.sqlite");
        ListeningServer server(db);
        QVERIFY(server.port() > 0);
        PairWriter writer(db);
        QTRY_VERIFY(writer.committed() > 10);

        const int before = writer.committed();
        const CommandOutcome backup = runServer({"backup", "--db", db, "--to", copy});
        const int during = writer.committed() - before;
        QCOMPARE(writer.stop(), QString());
        QVERIFY2(backup.status == 0, qPrintable(backup.err));
        QVERIFY(backup.out.contains(copy));
        // In WAL mode the copy's read never held the writer up.
        QVERIFY(during > 0);
        QCOMPARE(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        QVERIFY(standsAlone(copy));
        {
            server::Database sqlite(copy, server::Database::Mode::OpenExisting);
            QCOMPARE(sqlite.scalar("PRAGMA quick_check").toString(), QStringLiteral("ok"));
            const int rows = count(sqlite, "SELECT COUNT(*) FROM LASTRO");
            QCOMPARE(rows % 2, 0);
            // Between the pairs written before the copy began and those after it ended.
            QVERIFY(rows >= 6000 + 2 * before);
            QVERIFY(rows <= 6000 + 2 * (before + during) + 2);
        }
        // The copy serves: its users log in.
        ListeningServer restored(copy);
        QVERIFY(restored.port() > 0);
        RpcClient client;
        client.setEndpoint(QStringLiteral("127.0.0.1"), restored.port());
        client.setCredentials(QStringLiteral("demo"), QStringLiteral("demo-apuracao"));
        client.open();
        QCOMPARE(client.session().value("Login").toString(), QStringLiteral("demo"));
    }

    void backupTargets_data() {
        QTest::addColumn<QString>("database");   // empty: a demo database
        QTest::addColumn<QStringList>("target"); // the words after the database
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("made"); // the pattern of the file made; empty: none

        QTest::newRow("a file") << "" << QStringList{"--to", "copia.sqlite"} << 0 << "gravada em"
                                << "^copia\\.sqlite$";
        QTest::newRow("a folder: one file per moment")
            << "" << QStringList{"--to", "copias"} << 0 << "gravada em"
            << "^copias/apurfat-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.sqlite$";
        QTest::newRow("an earlier copy, replaced whole")
            << "" << QStringList{"--to", "anterior.sqlite"} << 0 << "gravada em"
            << "^anterior\\.sqlite$";
        QTest::newRow("the database itself")
            << "" << QStringList{"--to", "apurfat.sqlite"} << 1 << "próprio banco"
            << "";
        QTest::newRow("no database")
            << "nada.sqlite" << QStringList{"--to", "copia.sqlite"} << 1 << "não encontrado"
            << "";
        QTest::newRow("no target") << "" << QStringList{} << 2 << "Uso:"
                                   << "";
        // The address's password is not repeated.
        QTest::newRow("PostgreSQL") << "postgresql://apurfat:segredo@servidor/apurfat"
                                    << QStringList{"--to", "copia.sqlite"} << 2 << "pg_dump"
                                    << "";
    }

    void backupTargets() {
        QFETCH(QString, database);
        QFETCH(QStringList, target);
        QFETCH(int, status);
        QFETCH(QString, says);
        QFETCH(QString, made);

        QTemporaryDir dir;
        const QString demo = freshDemo(dir);
        QDir(dir.path()).mkdir("copias");
        QFile earlier(dir.filePath("anterior.sqlite"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("uma cópia antiga, de outro dia");
        earlier.close();
        const QMap<QString, qint64> before = filesIn(dir.path());

        if (database.isEmpty())
            database = demo;
        else if (!database.contains(QLatin1String("://")))
            database = dir.filePath(database);
        if (target.size() == 2)
            target[1] = dir.filePath(target[1]);
        const CommandOutcome outcome = runServer(QStringList{"backup", "--db", database} + target);
        const QString said = outcome.out + outcome.err;
        QCOMPARE(outcome.status, status);
        QVERIFY2(said.contains(says), qPrintable(said));
        QVERIFY(!said.contains(QLatin1String("segredo")));

        // Only the copy was written: a new file, or the earlier copy replaced.
        QStringList written;
        const QMap<QString, qint64> after = filesIn(dir.path());
        for (auto file = after.begin(); file != after.end(); ++file)
            if (before.value(file.key(), -1) != file.value())
                written << file.key();
        if (made.isEmpty()) {
            QCOMPARE(written, QStringList());
            return;
        }
        QCOMPARE(written.size(), 1);
        QVERIFY2(QRegularExpression(made).match(written.first()).hasMatch(),
                 qPrintable(written.first()));
        QVERIFY(standsAlone(dir.filePath(written.first())));
        server::Database copy(dir.filePath(written.first()), server::Database::Mode::OpenExisting);
        QCOMPARE(copy.scalar("PRAGMA quick_check").toString(), QStringLiteral("ok"));
        QCOMPARE(count(copy, "SELECT COUNT(*) FROM USUARIO"), 2);
    }
};

QTEST_GUILESS_MAIN(TstOperatorChores)
#include "tst_operator_chores.moc"
