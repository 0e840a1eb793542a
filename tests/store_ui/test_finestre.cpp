/*
 * Checks the seam through which windows reach the main window: a host object that can be installed
 * or removed, and registries of window factories and modal openers. The same calls are made
 * without a host, where they fall back to null, false or the caller's own window, and with one,
 * where they are passed on to it. The host and the registries are process-wide, so the fixture
 * clears what its tests set.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QWidget>

#include "finestre.h"
#include "state.h"

namespace {

// A host as the main window is one: it records what the windows asked of it.
class Ospite : public qz::OspiteFinestre {
public:
    QWidget principale;
    QList<qz::Finestra> mostrate;
    QStringList info;
    int cambi = 0;
    // The answer editorLiberi gives; a test flips it to see that the host's reply, not the default
    // true, comes through.
    bool liberi = true;

    QWidget* mostraFinestra(qz::Finestra f) override
    {
        // The request is recorded before the factory runs, so the list shows what was asked for
        // even if nothing is created.
        mostrate << f;
        return qz::creaFinestra(f);
    }
    QWidget* finestraPrincipale() override { return &principale; }
    bool ricaricaInfo(const QString& TDB, int16_t IDBanco, const QString& Top) override
    {
        info << QStringLiteral("%1 %2 %3").arg(TDB).arg(IDBanco).arg(Top);
        return true;
    }
    bool editorLiberi() override { return liberi; }
    void registrazioniCambiate() override { ++cambi; }
};

class Seam : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The ospite member dies with the fixture, so the global pointer to it must go first.
        // Registering nullptr removes an entry. This also runs after a failed ASSERT, and after
        // tests that installed no host or already removed it.
        qz::rimuoviOspite(&ospite);
        qz::registraFinestra(qz::Finestra::F_TOTALI, nullptr);
        qz::registraModale(qz::Modale::FRX, nullptr);
    }
    Ospite ospite;
};

TEST_F(Seam, WithoutAHostEachCallStandsAlone)
{
    // The fallbacks below mean nothing if another test has left a host installed, so the test
    // stops here in that case.
    ASSERT_EQ(qz::ospite(), nullptr);
    qz::registraFinestra(qz::Finestra::F_TOTALI, [] { return new QWidget; });
    EXPECT_TRUE(qz::finestraRegistrata(qz::Finestra::F_TOTALI));
    EXPECT_FALSE(qz::finestraRegistrata(qz::Finestra::F_PARZIALI));
    // No main window: nothing to show it in, no owner but the caller's own window.
    EXPECT_EQ(qz::mostraFinestra(qz::Finestra::F_TOTALI), nullptr);
    QWidget finestra;
    auto* figlio = new QWidget(&finestra);
    EXPECT_EQ(qz::proprietarioDialoghi(figlio), &finestra);
    EXPECT_EQ(qz::proprietarioDialoghi(), nullptr);
    EXPECT_TRUE(qz::editorLiberi());
    // The info bar's reload only loads the current scale: none without a database.
    EXPECT_FALSE(qz::SET_INFO(QStringLiteral("X.MDB"), 1, QStringLiteral("MARIO")));
}

TEST_F(Seam, TheHostShowsWindowsOwnsDialogsAndRedrawsItsBar)
{
    qz::installaOspite(&ospite);
    qz::registraFinestra(qz::Finestra::F_TOTALI, [] { return new QWidget; });
    // The host was installed before the registration, so it is told of the change once.
    EXPECT_EQ(ospite.cambi, 1);

    // The factory's widget has no parent, so the test takes ownership to delete it.
    std::unique_ptr<QWidget> w(qz::mostraFinestra(qz::Finestra::F_TOTALI));
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(ospite.mostrate, QList<qz::Finestra>{qz::Finestra::F_TOTALI});
    EXPECT_EQ(qz::mostraFinestra(qz::Finestra::F_PARZIALI), nullptr);

    QWidget altra;
    // With a host the main window owns dialogs even when the caller passes a window of its own.
    EXPECT_EQ(qz::proprietarioDialoghi(&altra), &ospite.principale);
    EXPECT_TRUE(qz::SET_INFO(QStringLiteral("X.MDB"), 2, QStringLiteral("MARIO")));
    EXPECT_EQ(ospite.info, QStringList{"X.MDB 2 MARIO"});
    ospite.liberi = false;
    EXPECT_FALSE(qz::editorLiberi());

    qz::rimuoviOspite(&ospite);
    EXPECT_EQ(qz::ospite(), nullptr);
}

TEST_F(Seam, AModalGetsTheRequestAndTheMainWindowAsOwner)
{
    qz::RichiestaT vista;
    QWidget* proprietario = nullptr;
    int aperture = 0;
    qz::RichiestaT richiesta;
    richiesta.Tipo = qz::TIPO_TOTALI;
    richiesta.IdBilDest = 3;
    // Nothing is registered for FRX yet, so the call reports false; that is why only two openings
    // are counted later.
    EXPECT_FALSE(qz::apriModale(qz::Modale::FRX, richiesta));

    // The opener holds references to this test's locals, so it must not stay registered for
    // another test; TearDown removes it.
    qz::registraModale(qz::Modale::FRX, [&](QWidget* p, const qz::RichiestaT& r) {
        ++aperture;
        proprietario = p;
        vista = r;
    });
    QWidget sola;
    EXPECT_TRUE(qz::apriModale(qz::Modale::FRX, richiesta, &sola));
    EXPECT_EQ(proprietario, &sola);

    qz::installaOspite(&ospite);
    EXPECT_TRUE(qz::apriModale(qz::Modale::FRX, richiesta, &sola));
    EXPECT_EQ(aperture, 2);
    EXPECT_EQ(proprietario, &ospite.principale);
    EXPECT_EQ(vista.Tipo, qz::TIPO_TOTALI);
    EXPECT_EQ(vista.IdBilDest, 3);
}

} // namespace
