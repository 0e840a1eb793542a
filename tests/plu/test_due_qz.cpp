// Two QZ on one database file: this test program is one, and it starts
// itself again as the other (a process of its own, with its own window and
// connection). The import staging list belongs to the window that shows it,
// and a compaction made by the other one does not leave this one unable to
// save.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>

#include "cp1252.h"
#include "database.h"
#include "db.h"
#include "f_importa_qz.h"
#include "helper_archivio.h"
#include "plu_record.h"
#include "state.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }
QT_END_NAMESPACE

namespace {

const char* const kAzione = "QZ_ALTRO_QZ";
const char* const kArchivio = "QZ_ALTRO_QZ_ARCHIVIO";
const char* const kFile = "QZ_ALTRO_QZ_FILE";

// One line of the program's own PLU export.
QByteArray rigaEsportazione(const QString& cod, const QString& descrizione)
{
    const QStringList campi = {cod,    descrizione, "BIANCA", "0012,50", "0001", "000,125", "0010", "0002",
                               "0003", "2CCCCC",    "0004",   "0000009", "0012", "0002",    "0001", "LIBERO",
                               "0001", "0001,50",   "0003",   "0005",    "L1",   "0003",    "0015", "0001"};
    QByteArray b;
    for (const QString& c : campi)
        b += qz::toCp1252(c) + ';';
    return b + "\r\n";
}
const QByteArray kIntestazione = "Cod. ;Descrizione 1 ;...;\r\n";

// The other QZ: run only when this program is started as it.
TEST(AltroQz, Esegue)
{
    const QString azione = qEnvironmentVariable(kAzione);
    if (azione.isEmpty())
        GTEST_SKIP() << "run by the two-program cases";
    qztest::ProgramFolder cartella;
    qztest::ScriptedDomande domande;
    qz::IMPOSTA_COLORI();
    qz::StatoProgramma.ATTUALEDB = qEnvironmentVariable(kArchivio);
    qz::StatoProgramma.BANCO = 1;
    qz::APRE_DB();
    ASSERT_TRUE(qz::Archivio.DB);
    if (azione.contains(QLatin1String("leggi"))) {
        qz::F_IMPORTAPLU w;
        w.show();
        domande.answerFile(qEnvironmentVariable(kFile));
        domande.answer(qz::vbOK);
        w.BT(0)->click();
        EXPECT_EQ(domande.asked, QStringList{"FINITO!"});
    }
    if (azione.contains(QLatin1String("compatta"))) {
        // What "VERIFICA DATABASE" and a change of counter do first.
        QString errore;
        EXPECT_TRUE(qz::COMPATTA_DB(&errore)) << errore.toStdString();
        qz::APRE_DB();
        ASSERT_TRUE(qz::Archivio.DB);
        qz::Archivio.DB->execute(QStringLiteral("INSERT INTO PLU_001 (Cod, Descrizione1) VALUES (77, 'DALL''ALTRO')"));
    }
    qz::CHIUDE_DB();
}

class DueQz : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        qz::IMPOSTA_COLORI();
        qz::Setting.NUM_RICETTE = 500;
        db.domande.asked.clear();
    }
    // Starts the other QZ on this database; true when it did its part.
    bool altroQz(const char* azione, const QString& file = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kAzione), QLatin1String(azione));
        env.insert(QLatin1String(kArchivio), qz::StatoProgramma.ATTUALEDB);
        env.insert(QLatin1String(kFile), file);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=AltroQz.Esegue")});
        if (!p.waitForFinished(120000))
            return false;
        const QByteArray uscita = p.readAll();
        const bool ok = p.exitCode() == 0 && uscita.contains("[  PASSED  ] 1 test");
        if (!ok)
            ADD_FAILURE() << uscita.toStdString();
        return ok;
    }
    QString file(const QString& nome, const QByteArray& contenuto)
    {
        db.cartella.write(nome, contenuto);
        return db.cartella.file(nome);
    }
    QList<int> staged() const
    {
        QList<int> codici;
        for (const QVariantList& r : qz::Archivio.DB->select(QStringLiteral("SELECT Cod FROM IMPORTADAQZ ORDER BY Id")))
            codici << r.value(0).toInt();
        return codici;
    }
    int quantiPlu() const
    {
        return qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db.tabellaBanco("PLU_"))).toInt();
    }

    qztest::ArchivioProva db;
};

// The other QZ reads its own file while this window shows the list it read:
// whatever this window is asked to do with its list then, nothing is done
// to the other's, and the user is told.
TEST_F(DueQz, AListTheOtherQzStagedIsNotTakenForTheOneThisWindowShows)
{
    const QString mio = file("MIO.CSV", kIntestazione + rigaEsportazione("00001", "MELE") + rigaEsportazione("00002", "PERE"));
    const QString altro = file("ALTRO.CSV", kIntestazione + rigaEsportazione("00007", "UVA"));
    qz::F_IMPORTAPLU w;
    w.show();
    // No answer is scripted: the refusal comes before any question.
    auto importa = [&] { w.BT(1)->click(); };
    const struct {
        const char* nome;
        const char* altroFa;   // what the other QZ does meanwhile
        std::function<void()> azione;
    } azioni[] = {
        {"Importa nel QZ", "leggi", importa},
        {"Cancella lista", "leggi", [&] { w.BT(3)->click(); }},
        {"SI", "leggi", [&] { w.LISTA()->setCurrentCell(1, 2); w.BT(4)->click(); }},
        {"a letter in a description", "leggi",
         [&] {
             w.LISTA()->setCurrentCell(1, 2);
             QTest::keyClick(w.LISTA(), Qt::Key_X);
         }},
        // The other also compacts: this one's connection starts afresh.
        {"Importa nel QZ after a compaction", "leggi+compatta", importa},
    };
    for (const auto& [nome, altroFa, azione] : azioni) {
        SCOPED_TRACE(nome);
        db.domande.answerFile(mio);
        db.domande.answer(qz::vbOK);
        w.BT(0)->click();
        ASSERT_EQ(w.FileLista(), "Lista letta da: MIO.CSV ");
        ASSERT_TRUE(altroQz(altroFa, altro));
        ASSERT_EQ(staged(), QList<int>{7});
        db.domande.asked.clear();
        azione();
        ASSERT_FALSE(db.domande.asked.isEmpty());
        EXPECT_TRUE(db.domande.asked.last().startsWith("LISTA CAMBIATA DA UN ALTRO QZ!")) << db.domande.asked.join("|").toStdString();
        EXPECT_EQ(staged(), QList<int>{7}) << "the other's list stays as it read it";
        EXPECT_EQ(qz::Archivio.DB->scalar("SELECT Descrizione1 FROM IMPORTADAQZ").toString(), "UVA");
        EXPECT_EQ(quantiPlu() - (std::string(altroFa).find("compatta") != std::string::npos), 0)
            << "nothing imported";
        // The window now shows the list that is staged, and says whose.
        EXPECT_EQ(w.LISTA()->rowCount(), 2);
        EXPECT_EQ(w.LISTA()->item(1, 1)->text(), "7");
        EXPECT_EQ(w.FileLista(), "Lista cambiata da un altro QZ ");
    }
    // The list shown, once seen, is the one imported.
    db.domande.asked.clear();
    db.domande.answer(qz::vbYes);
    db.domande.answer(qz::vbNo);
    w.BT(1)->click();
    EXPECT_EQ(db.domande.asked, (QStringList{"CONFERMI?", "CANCELLO LA LISTA?"}));
    EXPECT_EQ(qz::Archivio.DB->scalar(QStringLiteral("SELECT Descrizione1 FROM PLU_001 WHERE Cod = 7")).toString(), "UVA");
}

// The other QZ compacts the database (it writes a new file over the old):
// this one goes on saving into the new file and reads what the other wrote.
TEST_F(DueQz, SavesGoOnAfterTheOtherQzCompactedTheDatabase)
{
    db.inserisci(db.tabellaBanco("PLU_"), {{"Cod", 1}, {"Descrizione1", "MELE"}, {"Prezzo", 1.5}});
    db.completaPlu(1);
    bool nuovo = true;
    qz::CARICA_PLU(1, nuovo);
    ASSERT_FALSE(nuovo);
    ASSERT_TRUE(altroQz("compatta"));

    qz::DatiPlu.Prezzo = 2.5f;
    EXPECT_NO_THROW(qz::SALVA_PLU(nuovo));
    EXPECT_NO_THROW(qz::Archivio.DB->execute(QStringLiteral("UPDATE VARIATI SET Nota1 = 'x'")));
    // What the other wrote after its compaction is seen here.
    bool trovato = false;
    EXPECT_NO_THROW(trovato = qz::Archivio.PLU->seek(77));
    EXPECT_TRUE(trovato);
    // And what this one saved is in the file both use.
    auto altro = qz::db::Database::open(qz::StatoProgramma.ATTUALEDB);
    EXPECT_FLOAT_EQ(altro->scalar(QStringLiteral("SELECT Prezzo FROM PLU_001 WHERE Cod = 1")).toFloat(), 2.5f);
}

} // namespace
