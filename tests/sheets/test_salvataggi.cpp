// What the three editors (recipes, nutrition, traceability) share around a
// save: the code checked as the code box checks it, mandatory saving before
// the list drops a record, and a change of counter under an open editor.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "database.h"
#include "db.h"
#include "f_ricette.h"
#include "f_schede.h"
#include "helper_finestre.h"
#include "ricetta.h"
#include "state.h"

using namespace sheetstest;

namespace {

// One editor seen through what the three have in common.
struct Editor {
    const char* nome;
    const char* prefisso;   // its per-counter table
    const char* chiave;
    std::function<std::unique_ptr<QWidget>()> crea;
    int descrizione;        // index of its description box
};

qz::F_RICETTE* ricette(QWidget* w) { return qobject_cast<qz::F_RICETTE*>(w); }
qz::F_SCHEDA* schede(QWidget* w) { return qobject_cast<qz::F_SCHEDA*>(w); }

QLineEdit* txt(QWidget* w, int i) { return ricette(w) ? ricette(w)->TXT(i) : schede(w)->TXT(i); }
QPushButton* bt(QWidget* w, int i) { return ricette(w) ? ricette(w)->BT(i) : schede(w)->BT(i); }
bool mostrata(QWidget* w)
{
    return ricette(w) ? ricette(w)->stato() == qz::F_RICETTE::Mostrata : schede(w)->stato() == qz::F_SCHEDA::Mostrata;
}
bool listaAperta(QWidget* w) { return ricette(w) ? ricette(w)->LISTA() != nullptr : schede(w)->LISTA() != nullptr; }

const Editor kEditori[] = {
    {"ricette", "RICETTE_", "IdRicetta", [] { return std::make_unique<qz::F_RICETTE>(); }, 51},
    {"nutrizionali", "NUTRIZIONALI_", "Id", [] { return std::make_unique<qz::F_NUTRIZIONALI>(); }, 1},
    {"tracciabilita", "TRACCIABILITA_", "Id", [] { return std::make_unique<qz::F_TRACCIABILITA>(); }, 1},
};

QString tabella(const Editor& e, int banco) { return QString::fromLatin1(e.prefisso) + qz::suffissoBanco(banco); }

QVariant descrizione(const Editor& e, int banco, int id)
{
    return qz::Archivio.DB->scalar(
        QStringLiteral("SELECT Descrizione FROM %1 WHERE %2 = ?").arg(tabella(e, banco), QLatin1String(e.chiave)),
        {id});
}

// Record 12 of the current counter, described as `testo`.
void scrivi(const Editor& e, qztest::ArchivioProva& a, const QString& testo)
{
    if (QLatin1String(e.prefisso) == QLatin1String("RICETTE_")) {
        qz::ricette::RicettaT r;
        qz::ricette::puliscicelle(r);
        r.IdRicetta = 12;
        r.Descrizione = testo;
        qz::ricette::salvaRicetta(r, true, 0);
    } else {
        a.inserisci(tabella(e, qz::StatoProgramma.BANCO), {{"Id", 12}, {"Descrizione", testo}, {"D1", testo}});
    }
}

void carica(QWidget* w, const QString& cifre)
{
    QTest::keyClicks(txt(w, 0), cifre);
    QTest::keyClick(txt(w, 0), Qt::Key_Return);
}

void banco(int16_t n)
{
    qz::StatoProgramma.BANCO = n;
    qz::APRE_DB();
}

class Salvataggi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(amb.archivio.ok());
        for (const Editor& e : kEditori)
            scrivi(e, amb.archivio, QStringLiteral("UNO"));
    }
    void TearDown() override
    {
        qz::Setting.FLG_OBBLIGA_SAVE = false;
        if (qz::StatoProgramma.BANCO != 1)
            banco(1);
    }
    Ambiente amb;
    Domande d;
};

} // namespace

// Every save checks the code as the code box does: recipes up to
// NUM_RICETTE, sheets up to 2000.
TEST_F(Salvataggi, UnCodiceOltreIlLimiteERifiutatoAlSalvataggio)
{
    // Typed after loading 12 without Enter: the recipe and traceability
    // entries keep their digits, the nutrition entry starts anew.
    const struct {
        const Editor& e;
        const char* cifre;
        const char* codice;
    } casi[] = {{kEditori[0], "34", "1234"}, {kEditori[1], "2001", "2001"}, {kEditori[2], "34567", "1234567"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.e.nome);
        auto w = c.e.crea();
        w->show();
        carica(w.get(), QStringLiteral("12"));
        ASSERT_TRUE(mostrata(w.get()));
        QTest::keyClicks(txt(w.get(), 0), QString::fromLatin1(c.cifre));
        ASSERT_EQ(txt(w.get(), 0)->text(), QString::fromLatin1(c.codice));
        txt(w.get(), c.e.descrizione)->setText(QStringLiteral("DUE"));
        for (int pulsante : {0, 1}) {   // "Salva", "Salva && Duplica"
            d.dettagli.clear();
            bt(w.get(), pulsante)->click();
            EXPECT_EQ(d.dettagli, QStringList{QStringLiteral("CODICE TROPPO GRANDE!|ERRORE|3")}) << pulsante;
            EXPECT_TRUE(mostrata(w.get()));
            EXPECT_EQ(txt(w.get(), c.e.descrizione)->text(), QStringLiteral("DUE"));
        }
        EXPECT_EQ(descrizione(c.e, 1, 12).toString(), QStringLiteral("UNO"));
        EXPECT_EQ(qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabella(c.e, 1))).toInt(), 1);
    }
}

// With mandatory saving "Lista" does not drop the record shown.
TEST_F(Salvataggi, ListaConObbligoDiSalvataggio)
{
    for (const Editor& e : kEditori) {
        SCOPED_TRACE(e.nome);
        auto w = e.crea();
        w->show();
        carica(w.get(), QStringLiteral("12"));
        txt(w.get(), e.descrizione)->setText(QStringLiteral("MODIFICATA"));
        qz::Setting.FLG_OBBLIGA_SAVE = true;
        d.dettagli.clear();
        bt(w.get(), 4)->click();
        EXPECT_EQ(d.dettagli, QStringList{QStringLiteral("SALVA o ANNULLA prima di uscire!|QZ|3")});
        EXPECT_FALSE(listaAperta(w.get()));
        EXPECT_TRUE(mostrata(w.get()));
        EXPECT_EQ(txt(w.get(), e.descrizione)->text(), QStringLiteral("MODIFICATA"));

        // Without it the list opens and the record is dropped unsaved.
        qz::Setting.FLG_OBBLIGA_SAVE = false;
        bt(w.get(), 4)->click();
        EXPECT_TRUE(listaAperta(w.get()));
        EXPECT_FALSE(mostrata(w.get()));
        EXPECT_EQ(descrizione(e, 1, 12).toString(), QStringLiteral("UNO"));
    }
}

// A record loaded from counter 1 is never written into counter 2 (nor
// back into 1): the save and the delete refuse and the window reloads.
TEST_F(Salvataggi, CambioDiBancoSottoLaFinestra)
{
    amb.archivio.inserisci(QStringLiteral("BANCHI"), {{"IdBanco", 2}, {"Descrizione", QStringLiteral("DUE")}});
    qz::CREA_TABELLE_BANCO(2);
    qz::CONTROLLA_DB();
    banco(2);
    for (const Editor& e : kEditori)
        scrivi(e, amb.archivio, QStringLiteral("DUE"));
    banco(1);
    for (const Editor& e : kEditori) {
        SCOPED_TRACE(e.nome);
        for (int pulsante : {0, 1, 3, 5}) {   // "Salva", "Salva && Duplica", "Elimina", "Trasmetti"
            auto w = e.crea();
            w->show();
            carica(w.get(), QStringLiteral("12"));
            txt(w.get(), e.descrizione)->setText(QStringLiteral("MODIFICATA"));
            banco(2);
            d.dettagli.clear();
            bt(w.get(), pulsante)->click();
            ASSERT_EQ(d.dettagli.size(), 1) << pulsante;
            EXPECT_TRUE(d.dettagli[0].contains(QStringLiteral("banco n. 1"))) << d.dettagli[0].toStdString();
            EXPECT_FALSE(mostrata(w.get())) << pulsante;
            EXPECT_EQ(descrizione(e, 2, 12).toString(), QStringLiteral("DUE")) << pulsante;
            EXPECT_EQ(descrizione(e, 1, 12).toString(), QStringLiteral("UNO")) << pulsante;
            EXPECT_EQ(qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabella(e, 2))).toInt(), 1);

            // Reloaded: the window now works on counter 2.
            carica(w.get(), QStringLiteral("12"));
            EXPECT_EQ(txt(w.get(), e.descrizione)->text(), QStringLiteral("DUE"));
            banco(1);
        }
    }
}
