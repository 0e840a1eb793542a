// Sheet rows to and from the counter's tables: old rows without the newer
// columns, filtered characters, the description limit, renumbering, the
// free-code search.
#include <gtest/gtest.h>

#include "comune_schede.h"
#include "db.h"
#include "helper_archivio.h"
#include "scheda.h"
#include "state.h"

using namespace qz::schede;

namespace {

// Runs the sheet functions against a temporary archive, once on the nutrition table and once on
// the traceability table, since both share the same code behind a flag. Each test builds its own
// archive, hands the functions the table's cursor, then checks the filled structure or reads the
// columns back with plain SQL. The free-code search runs on the nutrition table alone.
struct Tabella {
    bool nutrizione;
    const char* prefisso;
    qz::db::Cursor* cursore() const
    {
        // Fetched at every call because kTabelle is static while each test builds a new archive;
        // the cursor stays owned by Archivio.
        return nutrizione ? qz::Archivio.NUTRIZIONALI.get() : qz::Archivio.TRACCIABILITA.get();
    }
    // Follows the current counter: with BANCO at 1 the first entry gives NUTRIZIONALI_001.
    QString nome() const { return QString::fromLatin1(prefisso) + qz::suffissoBanco(qz::StatoProgramma.BANCO); }
};

const Tabella kTabelle[] = {{true, "NUTRIZIONALI_"}, {false, "TRACCIABILITA_"}};

QVariant valore(const Tabella& t, int id, const QString& col)
{
    // Table and column names cannot be bound as parameters, so they are spliced in; only the code
    // is bound. A missing row yields a null value, which the renumbering check relies on.
    return qz::Archivio.DB->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?").arg(col, t.nome()), {id});
}

} // namespace

TEST(Scheda, CaricaRigheVecchieEFiltrate)
{
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    for (const Tabella& t : kTabelle) {
        a.inserisci(t.nome(), {{"Id", 3}, {"D1", QStringLiteral("Grassi\t3g")}, {"D2", QStringLiteral("Citt\u00e0\u20ac\u007f")},
                               {"D3", QString()}});
        a.inserisci(t.nome(), {{"Id", 4}, {"Descrizione", QStringLiteral("Perch\u00e9 s\u00ec")},
                               {"D1", QStringLiteral("0123456789ABCDE")}});
        SchedaT s;
        // Preset to 40 so that the 10 expected below can only come from the load: the row inserted
        // has no LenRigo.
        s.LenRigo = 40;
        ASSERT_TRUE(caricaScheda(*t.cursore(), t.nutrizione, s, 3));
        EXPECT_EQ(s.Id, 3);
        EXPECT_EQ(s.Descrizione, QStringLiteral(" "));
        EXPECT_EQ(s.D[1], QStringLiteral("Grassi3g"));
        EXPECT_EQ(s.D[2], QStringLiteral("Citt\u00e0\u20ac"));   // accented letters stay, DEL goes
        EXPECT_EQ(s.D[3], QString());
        EXPECT_EQ(s.D[10], QString());
        if (t.nutrizione) {
            EXPECT_EQ(s.LenRigo, 10);
        }
        ASSERT_TRUE(caricaScheda(*t.cursore(), t.nutrizione, s, 4));
        EXPECT_EQ(s.Descrizione, QStringLiteral("Perch\u00e9 s\u00ec")); // kept whole in the description
        // Fifteen characters survive although the row gives no LenRigo: the line length does not
        // cut rows on loading.
        EXPECT_EQ(s.D[1], QStringLiteral("0123456789ABCDE"));              // longer rows load whole

        // Dirties a row first, to prove that a failed load blanks the old contents while keeping
        // the code asked for.
        s.D[5] = QStringLiteral("x");
        EXPECT_FALSE(caricaScheda(*t.cursore(), t.nutrizione, s, 9));
        EXPECT_EQ(s.Id, 9);
        EXPECT_EQ(s.Descrizione, QStringLiteral(" "));
        EXPECT_EQ(s.D[5], QString());
    }
}

TEST(Scheda, SalvaNuovaRinumeraEDoppione)
{
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    for (const Tabella& t : kTabelle) {
        SchedaT s;
        s.Id = 12;
        // Five characters over the limit: the save cuts to 40 both in the caller's structure and
        // in the table.
        s.Descrizione = QString(45, u'L');
        s.LenRigo = 40;
        for (int k = 1; k <= 10; ++k)
            s.D[static_cast<size_t>(k)] = QStringLiteral("riga %1").arg(k);
        salvaScheda(*t.cursore(), t.nutrizione, s, true, 0);
        EXPECT_EQ(s.Descrizione, QString(40, u'L'));
        EXPECT_EQ(valore(t, 12, "Descrizione").toString(), QString(40, u'L'));
        EXPECT_EQ(valore(t, 12, "D10").toString(), QStringLiteral("riga 10"));
        if (t.nutrizione) {
            EXPECT_EQ(valore(t, 12, "LenRigo").toInt(), 40);
        }

        // A new sheet whose code exists fails with the engine's duplicate error.
        try {
            salvaScheda(*t.cursore(), t.nutrizione, s, true, 0);
            FAIL();
        } catch (const qz::db::Error& e) {
            EXPECT_EQ(e.numero(), qz::db::ErrDuplicate);
        }
        // The loaded row is renumbered, found by its loaded code wherever the cursor stands.
        s.Id = 13;
        t.cursore()->moveFirst();
        salvaScheda(*t.cursore(), t.nutrizione, s, false, 12);
        // The old code gone and a count still at 1 show that the row was changed in place, not
        // copied.
        EXPECT_TRUE(valore(t, 12, "Id").isNull());
        EXPECT_EQ(valore(t, 13, "D1").toString(), QStringLiteral("riga 1"));
        EXPECT_EQ(contaSchede(t.cursore()), 1);
        // Deleting a code that does not exist is no error and leaves the other row alone.
        eliminaScheda(*t.cursore(), 77);
        EXPECT_EQ(contaSchede(t.cursore()), 1);
        eliminaScheda(*t.cursore(), 13);
        EXPECT_EQ(contaSchede(t.cursore()), 0);
    }
    EXPECT_EQ(contaSchede(nullptr), 0);
}

TEST(Scheda, CercaCodiceLibero)
{
    qztest::ArchivioProva a;
    ASSERT_TRUE(a.ok());
    const Tabella& t = kTabelle[0];
    for (int id : {5, 6, 8})
        a.inserisci(t.nome(), {{"Id", id}});
    struct Caso { int da, atteso; };
    // With 5, 6 and 8 taken, a search from 5 passes 6 and stops at 7; a start that is itself free,
    // such as 7 or 1, is returned as it is.
    for (const Caso& c : {Caso{5, 7}, Caso{7, 7}, Caso{8, 9}, Caso{1, 1}})
        EXPECT_EQ(cercaCodiceLibero(t.cursore(), c.da, 30000), c.atteso) << c.da;
    // The last argument is the highest code tried: 5 and 6 are both taken, so the result is 0,
    // meaning none free.
    EXPECT_EQ(cercaCodiceLibero(t.cursore(), 5, 6), 0);
}
