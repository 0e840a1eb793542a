#pragma once
// The records every window shares. One instance of each for the whole run;
// all access is on the user-interface thread.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "db.h"


namespace qz {

struct StatoProgrammaT {
    QString ATTUALEDB;      // full path of the database in use
    int16_t BANCO = 0;      // current counter
    int16_t ATTUALEBIL = 0; // current scale ID
};

struct SettingT {
    int16_t NUM_RICETTE = 0;
    bool FLG_OBBLIGA_SAVE = false;
    bool FLG_DISABLE_CHECKIP = false;
    int16_t NUM_CLIENTE = 0;
    QString NOME_PUBBLICITA;
};

struct OperatoreT {
    int16_t IdOp = 0;
    QString Nome;
    QString Parola;        // the stored digest, never a clear password
    int16_t FlgMaster = 0;
};

struct ColoriT {
    int32_t Colore01 = 0, Colore02 = 0, Colore03 = 0, Colore04 = 0, Colore05 = 0,
            Colore06 = 0, Colore07 = 0, Colore08 = 0, Colore09 = 0, Colore10 = 0,
            Colore11 = 0, Colore12 = 0, Colore13 = 0, Colore14 = 0, Colore15 = 0;
};

struct ProgressoT {
    int32_t Contatore = 0;
};

struct PiedeStampaT {
    std::array<QString, 5> Rigo;
};

// The scale link (owned by the link).
struct ConnessioneT {
    QString IP;
    QString Porta;
    QByteArray Testo;      // next message, sent unchanged
    QByteArray Risposta;   // answer buffer
    int32_t NumErrore = 0; // 0 none, -1 not connected, >0 socket error (1 also FTP)
    QString DescErrore;
    QString ListaFtp;
};

// Request handed to the transmit and reception windows.
enum TipoRichiesta : int16_t {
    TIPO_LOTTI = 0,
    TIPO_NUTRIZIONALI = 1,
    TIPO_RICETTE = 2,
    TIPO_PLU = 3,
    TIPO_DATI_BILANCIA = 4,
    TIPO_INTESTAZIONE = 41,
    TIPO_CORPO = 42,
    TIPO_OPZIONI = 43,
    TIPO_TESTI_FISSI = 44,
    TIPO_LOGO_BILANCIA = 45,
    TIPO_OPERATORI = 51,
    TIPO_TARE = 52,
    TIPO_TOTALI = 91,
    TIPO_INTERATTIVO = 99,
    TIPO_PARZIALI_BANCO = 100,
    TIPO_TOTALI_BANCO = 101,
    TIPO_TOTALI_OPERATORI = 102,
    TIPO_PARZIALI_OPERATORI = 103
};
enum SelezioneRichiesta : int32_t {
    SEL_TUTTI = 0,
    SEL_PLU_VARIATI = -99,
    SEL_RICETTE_VARIATE = -98
};
struct RichiestaT {
    int16_t Tipo = 0;
    int16_t IdBilDest = 0;
    int32_t Selezione = 0;
};

// One BANCHI row; arrays are indexed by column number, element 0 unused.
struct DatiBancoT {
    int16_t IdBanco = 0;
    QString Descrizione;
    std::array<QString, 9> NomeOP;
    std::array<float, 13> Tara{};
    std::array<int16_t, 9> IDBIL{};
    int16_t FLGTUTTE = 0;
};

// The BILANCE columns of one scale; arrays indexed by column number, 0 unused.
struct BilanciaCorrenteT {
    int16_t ID = 0;
    int16_t NBanco = 0;
    int16_t Modello = 0;
    int32_t Porta = 0;
    QString IP;
    std::array<QString, 31> TestiFissi;
    std::array<int16_t, 31> Allinea{};
    std::array<int16_t, 31> FlgBold{};
    std::array<int16_t, 31> Dimensioni{};
    std::array<int16_t, 6> CorpoBold{};
    std::array<int16_t, 6> CorpoDimensioni{};
    std::array<int16_t, 17> FlagBil{};
    QString Barcode;
    int16_t NumeroMaxOP = 0;
    int16_t NumLineeInt = 0;
    int16_t NumLineeCima = 0;
    int16_t NumeroBmpLogo = 0;
};

// One PLU_ row in memory.
struct DatiPluT {
    int16_t Cod = 0;
    QString Descrizione1, Descrizione2, TestoGenerico, FormatoBCR, Lotto;
    float Prezzo = 0, Tara = 0, Sconto = 0;
    int16_t FlgPrezzo = 0, ModoVEN = 0, CodMer = 0, NumTasto = 0, Reparto = 0,
            GGScad = 0, ModoScad = 0, TipoBCR = 0, TipoLotto = 0;
    int32_t IdTracciabilita = 0, IdRicetta = 0, IDEtichetta = 0, IdNutrizionali = 0;
    int32_t Glassatura = 0, GlassaturaTipo = 0, NumeroANI = 0, FlgVariato = 0;
    QString CampiModificati;
};

// Working record of the category, nutrition and traceability editors.
struct SchedaT {
    int32_t Id = 0;
    std::array<QString, 11> D; // D(0) to D(10)
    QString Descrizione;
    QString LenRigo;
};

struct RicettaT {
    int32_t IdRicetta = 0;
    QString Descrizione;
    int32_t TipoFNT = 0;
    int32_t FlgDurva = 0;
    QString RigoP; // the twenty columns joined
    QString RigoV;
};

enum VistaTotali : int16_t { VISTA_PLU = 1, VISTA_OPERATORI = 2 };
struct FiltroTotaliT {
    QString Data;        // day exactly as typed; empty = every day
    int16_t Numero = 0;  // counter (PLU view) or operator number; <= 0 = all
    int16_t Cod = 0;     // PLU code (PLU view); <= 0 = all
    int16_t Tipo = 0;
};

// The open database and its long-lived table cursors (null = not set).
struct ArchivioT {
    std::unique_ptr<db::Database> DB;
    std::unique_ptr<db::Cursor> BANCHI, PLU, BILANCE, MESSTX, MESSRX, RICETTE,
        NUTRIZIONALI, TRACCIABILITA, CATEGORIE, OP, OPERAZIONI, NOMEDB, VARIATI,
        IMPORTAPLU;
};

// The single instances.
extern StatoProgrammaT StatoProgramma;
extern SettingT Setting;
extern OperatoreT Operatore;
extern ColoriT Colori;
extern ProgressoT Progresso;
extern PiedeStampaT PiedeStampa;
extern ConnessioneT Connessione;
extern DatiBancoT DatiBanco;
extern BilanciaCorrenteT BilanciaCorrente;
extern DatiPluT DatiPlu;
extern SchedaT Scheda;
extern RicettaT Ricetta;
extern FiltroTotaliT FiltroTotali;
extern ArchivioT Archivio;

// Fills Colori with the fifteen fixed colours (red + 256*green + 65536*blue).
void IMPOSTA_COLORI();

// Per-counter table suffix: at least three digits ("001", "1234").
// Built only from an integer, so a table name never carries outside text.
QString suffissoBanco(int banco);

} // namespace qz
