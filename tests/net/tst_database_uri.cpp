// The address of a PostgreSQL database as the server's --db and the host's settings take it:
// what is read from it, how it is shown (never with its password), and what is refused.

#include "error_of.h"

#include "framework/net/database_uri.h"

#include <QSqlDatabase>
#include <QTest>

class TstDatabaseUri : public QObject {
    Q_OBJECT
private slots:
    void addressesAreReadAsLibpqReadsThem_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("parts"); // host|port|user|password|database|keywords
        QTest::addColumn<QString>("shown");
        QTest::newRow("everything") << "postgresql://maria:s%40nha@db.example:5433/apurfat"
                                    << "db.example|5433|maria|s@nha|apurfat|"
                                    << "postgresql://maria@db.example:5433/apurfat";
        QTest::newRow("short scheme, defaults") << "postgres://dbhost/apurfat"
                                                << "dbhost|0|||apurfat|"
                                                << "postgresql://dbhost/apurfat";
        QTest::newRow("IPv6") << "postgresql://[::1]:5432/apurfat"
                              << "::1|5432|||apurfat|"
                              << "postgresql://[::1]:5432/apurfat";
        QTest::newRow("socket folder and keywords")
            << "postgresql://apurfat@/apurfat?host=/var/run/postgresql&sslmode=disable&"
               "options=-c search_path=suite"
            << "/var/run/postgresql|0|apurfat||apurfat|sslmode=disable,options=-c "
               "search_path=suite"
            << "postgresql://apurfat@/apurfat?host=/var/run/postgresql";
    }

    void addressesAreReadAsLibpqReadsThem() {
        QFETCH(QString, uri);
        QFETCH(QString, parts);
        QFETCH(QString, shown);
        QVERIFY(isPostgresUri(uri));
        const PostgresAddress a = parsePostgresUri(uri);
        QStringList keywords;
        for (const auto& [key, value] : a.keywords)
            keywords << key + '=' + value;
        QCOMPARE(QStringList({a.host, QString::number(a.port), a.user, a.password, a.database,
                              keywords.join(',')})
                     .join('|'),
                 parts);
        QCOMPARE(a.display(), shown);
    }

    void connectOptionsAddUpAndAreQuoted() {
        const PostgresAddress a = parsePostgresUri(
            "postgresql://h/d?connect_timeout=2&options=-c%20x=1&application_name=o'k");
        QCOMPARE(a.connectOptions({{"connect_timeout", "5"}, {"options", "-c y=2"}}),
                 QString("connect_timeout='2';options='-c y=2 -c x=1';application_name='o\\'k'"));
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "uri-test");
        a.applyTo(db);
        QCOMPARE(db.hostName() + '/' + db.databaseName(), QString("h/d"));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("uri-test");
    }

    void whatIsNotAnAddressIsRefusedWithoutItsPassword_data() {
        QTest::addColumn<QString>("uri");
        QTest::newRow("no database") << "postgresql://maria:segredo@dbhost";
        QTest::newRow("no database after the slash") << "postgresql://maria:segredo@dbhost/";
        QTest::newRow("port of letters") << "postgresql://maria:segredo@dbhost:porta/d";
        QTest::newRow("port too big") << "postgresql://dbhost/d?port=70000&password=segredo";
        QTest::newRow("unknown keyword form")
            << "postgresql://dbhost/d?Ssl-Mode=x&password=segredo";
        QTest::newRow("separator in a value")
            << "postgresql://dbhost/d?options=a;b&password=segredo";
        QTest::newRow("fragment") << "postgresql://maria:segredo@dbhost/d#x";
        QTest::newRow("other scheme") << "mysql://maria:segredo@dbhost/d";
    }

    void whatIsNotAnAddressIsRefusedWithoutItsPassword() {
        QFETCH(QString, uri);
        const QString error = errorOf([&] { parsePostgresUri(uri); });
        QVERIFY2(error.startsWith("Endereço de banco PostgreSQL inválido"), qPrintable(error));
        QVERIFY2(!error.contains("segredo"), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TstDatabaseUri)
#include "tst_database_uri.moc"
