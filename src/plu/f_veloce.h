#pragma once
// "CAMBIO PREZZI RAPIDO": every article of the current counter in one grid,
// description, price and batch text edited in place, applied with the change
// marks that a "Solo Variati" transmission needs, and handed to the
// transmit window. VARIATI notes the articles edited since the last loading.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "clsdigit2txt.h"
#include "finestra_plu_base.h"
#include "state.h"

class QPushButton;
class QTableWidget;

namespace qz {

class F_VELOCE : public FinestraPluBase {
    Q_OBJECT
public:
    explicit F_VELOCE(QWidget* parent = nullptr);
    ~F_VELOCE() override;

    // Shows the transmit window modally for the request (FTX::apri unless
    // a test replaces it).
    using ApriTrasmissione = std::function<void(QWidget* proprietario, const RichiestaT& richiesta)>;
    static void setApriTrasmissione(ApriTrasmissione apri);

    QTableWidget* LISTA() const { return lista_; }
    QPushButton* BT(int i) const { return bt_.at(size_t(i)); }
    int NumArticoli() const { return numArticoli_; }

    // Loads the grid from the table and empties VARIATI.
    void CARICA_LISTA();
    // Writes the grid back; false when the write failed (nothing written).
    bool APPLICA_MODIFICHE();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void salva();
    void annulla();
    void trasmetti();
    bool tasto(QKeyEvent* k);
    void notaVariato(int riga);
    void contaArticoli();
    // True while the current counter is the one the grid was loaded from;
    // otherwise, after telling the user, the grid is loaded again from the
    // current counter and nothing may be written.
    bool stessoBanco();

    QTableWidget* lista_ = nullptr;
    std::array<QPushButton*, 3> bt_{};
    ClsDigit2Txt prezzo_;
    int numArticoli_ = 0;
    // Each grid row's cells as loaded: a cell still holding its loaded text
    // leaves its column as stored.
    struct Caricato {
        QString descrizione, prezzo, lotto;
    };
    QList<Caricato> caricati_;
    // The counter the grid was loaded from.
    int16_t banco_ = 0;
};

} // namespace qz
