#pragma once
// What every window needs of the main window, without knowing it: the keys
// of the child and modal windows, their makers, "show this window", "open
// this modal over the main window", the owner of dialogs and the info-bar
// reload. The main window installs itself as the host; without one (a window
// shown on its own) each call does the sensible thing alone.
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace qz {

struct RichiestaT;

// The child windows the main window opens, one instance each.
enum class Finestra {
    BANCHI, FBIL, Plu, F_RICETTE, F_TRACCIABILITA, F_NUTRIZIONALI, F_MERCEOLIGICI,
    F_VELOCE, F_IMPORTAPLU_DANEA, F_IMPORTAPLU, F_IMMAGINI, F_OPERATORI,
    F_PARZIALI, F_TOTALI, F_PUBBLICITA
};

// The windows shown modally over the main window.
enum class Modale { FTX, FRX, FrmTXLogo };

// A child window's maker: a new widget, which the host puts in a sub-window.
using FabbricaFinestra = std::function<QWidget*()>;
// Shows a modal window over `proprietario` for the request; returns when it closes.
using AperturaModale = std::function<void(QWidget* proprietario, const RichiestaT& richiesta)>;

// An entry whose window is not registered stays disabled in the host.
void registraFinestra(Finestra f, FabbricaFinestra fabbrica);
void registraModale(Modale m, AperturaModale apertura);
bool finestraRegistrata(Finestra f);
bool modaleRegistrata(Modale m);
// A new instance from the registered maker (null when none).
QWidget* creaFinestra(Finestra f);

class OspiteFinestre {
public:
    virtual ~OspiteFinestre() = default;
    // The open child window comes to the front, else a new one is made; null
    // when the window is not known.
    virtual QWidget* mostraFinestra(Finestra f) = 0;
    // The main window: the owner of dialogs.
    virtual QWidget* finestraPrincipale() = 0;
    // Draws the info bar and loads the current scale; true when a scale was loaded.
    virtual bool ricaricaInfo(const QString& TDB, int16_t IDBanco, const QString& Top) = 0;
    // Asks each open editor that may hold an unsaved record whether it lets it go.
    virtual bool editorLiberi() = 0;
    // A maker was registered: menu items may change state.
    virtual void registrazioniCambiate() = 0;
};

// The host (the main window) puts itself here for its lifetime.
void installaOspite(OspiteFinestre* ospite);
void rimuoviOspite(OspiteFinestre* ospite);
OspiteFinestre* ospite();

// Shows a child window through the host; null without one.
QWidget* mostraFinestra(Finestra f);
// The main window, else `altrimenti`'s own top-level window (or null).
QWidget* proprietarioDialoghi(QWidget* altrimenti = nullptr);
// Opens a registered modal over the main window (else over `altrimenti`);
// false when the modal is not known.
bool apriModale(Modale m, const RichiestaT& richiesta, QWidget* altrimenti = nullptr);
// The info bar redrawn when there is a host, otherwise only the current scale
// loaded. True when a scale was loaded; a caller that would talk to the
// scale must not do so when it is false.
bool SET_INFO(const QString& TDB, int16_t IDBanco, const QString& Top);
// True without a host: no editor is open then.
bool editorLiberi();

} // namespace qz
