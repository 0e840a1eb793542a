/*
 * Gives tests two starting points. PluProva works on a database alone: it resets the shared
 * program state, writes article rows with known defaults and reads single columns back by SQL.
 * ProgrammaPlu instead starts the whole program in a prepared folder and logs in, then takes
 * everything down in reverse, with the main window going before the database is closed.
 */
#pragma once
// What the PLU windows' tests share: a real database (counter 1, scale 1)
// made by CREADB and APRE_DB, writers and readers of PLU rows, and the real
// program started with its main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVariantMap>
#include <functional>

#include "database.h"
#include "db.h"
#include "helper_archivio.h"
#include "ini.h"
#include "menuprincipale.h"
#include "startup.h"
#include "state.h"

namespace plutest {

class PluProva : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        qz::IMPOSTA_COLORI();
        // These globals outlive a test, so each is put back to a known state here; otherwise a
        // result could depend on which test ran before.
        qz::DatiPlu = qz::DatiPluT{};
        qz::Connessione = qz::ConnessioneT{};
        qz::Setting.NUM_RICETTE = 500;
        qz::Setting.FLG_OBBLIGA_SAVE = false;
        qz::SCRIVI_INI(QStringLiteral("ATTUALEBIL"), QStringLiteral("1"));
        db.domande.asked.clear();  // what the database's creation asked
    }

    QString tabella() const { return db.tabellaBanco(QStringLiteral("PLU_")); }

    // A complete article; `altri` overrides or adds columns.
    void inserisciPlu(int cod, const QVariantMap& altri = {})
    {
        QVariantMap v{{"Cod", cod},
                      {"Descrizione1", QStringLiteral("MELE GOLDEN")},
                      {"Descrizione2", QStringLiteral("DEL TRENTINO")},
                      {"TestoGenerico", QStringLiteral("BIO")},
                      {"Prezzo", 1.5},
                      {"FlgPrezzo", 1},
                      {"ModoVEN", 1},
                      {"CodMer", 3},
                      {"NumTasto", 12},
                      {"Tara", 25},
                      {"Reparto", 2},
                      {"Sconto", 10},
                      {"GGScad", 7},
                      {"ModoScad", 2},
                      {"FormatoBCR", QStringLiteral("2000000")},
                      {"IdTracciabilita", 4},
                      {"IdRicetta", 9},
                      {"IDEtichetta", 3},
                      {"TipoBCR", 1},
                      {"IdNutrizionali", 5},
                      {"Lotto", QStringLiteral("L1")},
                      {"TipoLotto", 3},
                      {"Glassatura", 15},
                      {"GlassaturaTipo", 1},
                      {"NumeroANI", 7},
                      {"FlgVariato", 0},
                      {"CampiModificati", QString(30, u'0')}};
        // insert() replaces the value of a key already present. Passing {"Prezzo", 2.0} stores 2.0
        // instead of 1.5, and a key not listed above adds its column.
        for (auto it = altri.cbegin(); it != altri.cend(); ++it)
            v.insert(it.key(), it.value());
        db.inserisci(tabella(), v);
    }
    QVariant colonna(int cod, const QString& nome) const
    {
        // The column name goes into the SQL text because a name cannot be bound as a parameter;
        // the article number is bound.
        return qz::Archivio.DB->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Cod = ?").arg(nome, tabella()), {cod});
    }
    bool esiste(int cod) const { return colonna(cod, QStringLiteral("Cod")).isValid() && !colonna(cod, "Cod").isNull(); }
    int righe() const
    {
        return qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabella())).toInt();
    }
    // A mask with "1" at the given 1-based positions.
    static QString maschera(std::initializer_list<int> posizioni)
    {
        // 30 characters, the same length as the default CampiModificati. Positions must be from 1
        // to 30: {1, 3} gives "101" followed by 27 zeros.
        QString m(30, u'0');
        for (int p : posizioni)
            m[p - 1] = u'1';
        return m;
    }

    qztest::ArchivioProva db;
};

// The program started and logged in as the administrator; each test shows
// the main window it needs with `principale()`.
class ProgrammaPlu : public ::testing::Test {
protected:
    // The order matters: configuration and file answer first, then the start, then the login.
    // Messages from these steps are dropped at the end, so a test sees only its own.
    void SetUp() override
    {
        qz::setFineProgramma([] {});
        pf.write("ORBCFG.INI", "PASSWORD_OP99=Tecnico1\r\nPASSWORD_OP1=Admin1\r\n");
        dom.answerFile(pf.file("ARCHIVIO.MDB"));
        ASSERT_TRUE(qz::AVVIO_PROGRAMMA());
        ASSERT_TRUE(qz::VERIFICA_OPERATORE("admin1", false));
        dom.asked.clear();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp. `m` is then still null,
        // and deleting null does nothing.
        delete m;
        for (qz::Finestra f : registrate)
            qz::registraFinestra(f, nullptr);
        qz::CHIUDE_DB();
        qz::setFineProgramma({});
    }
    // To be called once per test, since TearDown deletes only the window `m` points to.
    qz::MENUPRINCIPALE* principale()
    {
        m = new qz::MENUPRINCIPALE;
        m->show();
        QApplication::setActiveWindow(m);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
        // method returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m));
        return m;
    }

    qztest::ProgramFolder pf;
    qztest::ScriptedDomande dom;
    // Owned by the fixture: tests use the pointer but must not delete it.
    qz::MENUPRINCIPALE* m = nullptr;
    // Unregistered again at the end.
    QList<qz::Finestra> registrate{qz::Finestra::Plu, qz::Finestra::F_IMMAGINI, qz::Finestra::F_RICETTE,
                                   qz::Finestra::F_NUTRIZIONALI, qz::Finestra::F_TRACCIABILITA};
};

} // namespace plutest
