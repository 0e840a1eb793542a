/*
 * Lets code open windows and modals by identifier, without knowing the classes behind them. Makers
 * are registered in two tables, and one host, when installed, shows the windows and supplies the
 * owner for dialogs. Each call that needs the host has an answer for when there is none. The host
 * is held as a plain pointer, so it must be removed before it is destroyed.
 */
#include "finestre.h"

#include <QHash>
#include <QWidget>

#include "info_bilancia.h"
#include "state.h"

namespace qz {

namespace {

// Built at first use, so a registration made during static initialisation finds a ready table
// whatever the order of the files.
QHash<int, FabbricaFinestra>& fabbriche()
{
    static QHash<int, FabbricaFinestra> h;
    return h;
}

QHash<int, AperturaModale>& aperture()
{
    static QHash<int, AperturaModale> h;
    return h;
}

// Returns a reference to the pointer itself, so that installing and removing can assign through
// it.
OspiteFinestre*& ospiteCorrente()
{
    static OspiteFinestre* o = nullptr;
    return o;
}

} // namespace

// A second registration for the same window replaces the first. The host is told after the
// insertion, so it already sees the new table.
void registraFinestra(Finestra f, FabbricaFinestra fabbrica)
{
    fabbriche().insert(static_cast<int>(f), std::move(fabbrica));
    if (OspiteFinestre* o = ospite())
        o->registrazioniCambiate();
}

void registraModale(Modale m, AperturaModale apertura)
{
    aperture().insert(static_cast<int>(m), std::move(apertura));
    if (OspiteFinestre* o = ospite())
        o->registrazioniCambiate();
}

// An empty function counts as not registered, which protects creaFinestra() from calling it.
bool finestraRegistrata(Finestra f)
{
    const auto it = fabbriche().constFind(static_cast<int>(f));
    return it != fabbriche().constEnd() && *it;
}

bool modaleRegistrata(Modale m)
{
    const auto it = aperture().constFind(static_cast<int>(m));
    return it != aperture().constEnd() && *it;
}

QWidget* creaFinestra(Finestra f)
{
    return finestraRegistrata(f) ? fabbriche().value(static_cast<int>(f))() : nullptr;
}

void installaOspite(OspiteFinestre* o) { ospiteCorrente() = o; }

void rimuoviOspite(OspiteFinestre* o)
{
    // A host that has already been replaced must not take away its successor.
    if (ospiteCorrente() == o)
        ospiteCorrente() = nullptr;
}

OspiteFinestre* ospite() { return ospiteCorrente(); }

QWidget* mostraFinestra(Finestra f)
{
    OspiteFinestre* o = ospite();
    return o ? o->mostraFinestra(f) : nullptr;
}

// The host's main window comes first, then the top-level window of altrimenti, then null.
QWidget* proprietarioDialoghi(QWidget* altrimenti)
{
    if (OspiteFinestre* o = ospite())
        if (QWidget* p = o->finestraPrincipale())
            return p;
    return altrimenti ? altrimenti->window() : nullptr;
}

// True means the modal's function was called, not that the user confirmed anything.
bool apriModale(Modale m, const RichiestaT& richiesta, QWidget* altrimenti)
{
    if (!modaleRegistrata(m))
        return false;
    // A copy: the maker may be registered again while the modal is open.
    const AperturaModale apertura = aperture().value(static_cast<int>(m));
    apertura(proprietarioDialoghi(altrimenti), richiesta);
    return true;
}

// Without a host the data is loaded directly from IDBanco alone, and the result says whether it
// was found.
bool SET_INFO(const QString& TDB, int16_t IDBanco, const QString& Top)
{
    if (OspiteFinestre* o = ospite())
        return o->ricaricaInfo(TDB, IDBanco, Top);
    return CARICA_INFO(IDBanco).trovata;
}

bool editorLiberi()
{
    OspiteFinestre* o = ospite();
    // With no host there is no editor to wait for, so the answer is true.
    return !o || o->editorLiberi();
}

} // namespace qz
