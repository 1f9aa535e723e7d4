#pragma once
// The logic behind the point of sale's pickers, shared by the counter and the waiter
// screens: which tables are occupied, the open orders' cards and waiting time, the new-order
// form (its steps, phone and pick-up time) and the pick-up time picker. The screens draw
// these; the differences between the two screens are the small variant records below.

#include "shared/models/tpv.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <string>
#include <vector>

namespace qx {

class Clock;

// ---------------------------------------------------------------- table picker

struct VarianteMesas {
    bool zonasEnPestanas = false;  // waiter: the zones as tabs, the interior one always
    bool muestraTotal = false;     // counter: an occupied tile shows its row's total
};
inline constexpr VarianteMesas kMesasMostrador{false, true};
inline constexpr VarianteMesas kMesasComandero{true, false};

// One tile: table n of a zone and, when it is occupied, the first open row of that table.
struct BaldosaMesa {
    MesaTPV mesa;
    std::optional<MesaEnCocina> fila;
    bool ocupada() const { return fila.has_value(); }
};

// Tables 1..cantidad of `zona` ("interior" or "terraza"), each matched to the open rows by
// its number and zone; nothing for a count of 0 or below.
std::vector<BaldosaMesa> baldosasZona(const std::string &zona, int cantidad,
                                      const std::vector<MesaEnCocina> &abiertas);

// The zones the picker shows, in order. Counter: each zone with tables. Waiter: the interior
// always, the terrace when it has tables.
std::vector<std::string> zonasMesas(VarianteMesas v, int interior, int terraza);
// The waiter picker has a tab bar only when there are terrace tables.
bool hayPestanasMesas(VarianteMesas v, int terraza);
// The counter picker shows only "No hay mesas configuradas..." when both counts are 0.
bool sinMesasConfiguradas(VarianteMesas v, int interior, int terraza);
inline const QString kTextoSinMesas =
    QStringLiteral("No hay mesas configuradas.\nVe a Módulos para configurarlas.");
// The counter's title tag: "" for no row, "1 ocupada", "3 ocupadas". Every open row counts,
// also one whose table is above the configured count.
QString textoMesasOcupadas(int filas);

// ---------------------------------------------------------------- orders dialog

// The minutes waited since `creado` at `ahora`, truncated: "Ahora" under one minute or
// when `creado` is ahead of `ahora`, else "N min" (also past an hour).
QString textoEspera(const QDateTime &creado, const QDateTime &ahora);
// "2×" for a whole quantity, "1,5×" otherwise (one decimal; a decimal point with
// `conPunto`, the form of the waiter's amounts).
QString textoCantidad(double cantidad, bool conPunto = false);
// "2× Café (Leche, Azúcar)"
QString textoLineaPedido(const LineaTPV &linea, bool conPunto = false);
// A card's lines: the first three, then "+ N más..." when there are more; quantities in
// the form of the card's total (VariantePedidos::totalConPunto).
QStringList lineasTarjetaPedido(const std::vector<LineaTPV> &items, bool conPunto = false);
// The counter card's line under the name: "600123123  ·  Recogida 13:00" or
// "Recogida 13:00" without a phone.
QString textoRecogida(const PedidoTPV &pedido);
// The counter's title chip: "" for no order, else "N en cocina".
QString textoPedidosEnCocina(int pedidos);

struct VariantePedidos {
    bool horaEnPunto = false;         // start time: counter, next whole hour; waiter, now
    bool telefonoPorTeclado = false;  // counter: on-screen keypad, at most 12 characters
    bool volverVaciaDatos = false;    // counter: "Volver" empties the name and phone
    bool cancelarTipoCierra = false;  // waiter: "Cancelar" at the type choice closes
    bool comerAquiSinHora = false;    // waiter: an eat-in order gets 00:00
    bool permiteEliminar = false;     // counter: a card offers deletion
    bool totalConPunto = false;       // waiter: "12.50 €"; counter: "12,50 €"
};
inline constexpr VariantePedidos kPedidosMostrador{true, true, true, false, false, true, false};
inline constexpr VariantePedidos kPedidosComandero{false, false, false, true, true, false, true};

inline constexpr int kMaxTelefono = 12;

// A card's total as the variant writes it.
QString textoTotalPedido(VariantePedidos v, double total);
// The form's first pick-up time at local time `ahora`: the next whole hour (23:40 gives
// 00:00) or the current hour and minute.
QTime horaInicialPedido(VariantePedidos v, const QDateTime &ahora);

// The state of an orders dialog from opening to closing. The screens show its step and
// fields; each action says whether the dialog stays open.
class FormularioPedido {
public:
    enum Paso { Lista = 0, Tipo = 1, Formulario = 2 };

    // The start time is taken from `reloj` (local time) when the dialog opens.
    FormularioPedido(VariantePedidos v, const Clock &reloj);

    Paso paso() const { return paso_; }
    bool comerAqui() const { return comerAqui_; }
    const QString &nombre() const { return nombre_; }
    const QString &telefono() const { return telefono_; }
    QTime hora() const { return hora_; }

    void nuevoPedido();               // list → type choice
    void elegirTipo(bool comerAqui);  // type choice → form
    // "Cancelar" at the type choice: false when the dialog closes.
    bool cancelarTipo();
    void atrasAlaLista();  // waiter's back arrow at the type choice
    void volverAlTipo();   // counter "Volver" / waiter back arrow in the form

    void fijarNombre(const QString &nombre) { nombre_ = nombre; }
    void fijarTelefono(const QString &telefono);  // waiter's text field
    void teclaTelefono(const QString &tecla);     // counter keypad: ignored at 12 characters
    void borrarTelefono();
    void fijarHora(QTime hora) { hora_ = hora; }

    // The name without surrounding white space is not empty.
    bool valido() const;
    // The new order (a new random id), or none while the name is blank.
    std::optional<PedidoTPV> crear() const;

private:
    VariantePedidos v_;
    Paso paso_ = Lista;
    bool comerAqui_ = false;
    QString nombre_;
    QString telefono_;
    QTime hora_;
};

// ---------------------------------------------------------------- pick-up time picker

class SelectorHora {
public:
    explicit SelectorHora(QTime inicial) : h_(inicial.hour()), m_(inicial.minute()) {}

    int h() const { return h_; }
    int m() const { return m_; }
    QTime hora() const { return QTime(h_, m_); }

    // Hours and minutes wrap independently; minutes move by 5 without rounding.
    void subirHora() { h_ = (h_ + 1) % 24; }
    void bajarHora() { h_ = (h_ + 23) % 24; }
    void subirMinutos() { m_ = (m_ + 5) % 60; }
    void bajarMinutos() { m_ = (m_ + 55) % 60; }
    void fijarMinutos(int m) { m_ = m; }  // a quick-minute chip

    // The chips' minutes and their labels (":00", ":15", ...).
    static const std::vector<int> &chips();
    static QString textoChip(int minutos);
    // The chip equal to the minutes shown, or -1 when they are not a quarter.
    int chipResaltado() const;

private:
    int h_;
    int m_;
};

// The phone keypad: four rows of three keys; "⌫" erases, every other key is typed.
inline const QString kTeclaBorrar = QStringLiteral("⌫");
const std::vector<QStringList> &teclasTelefono();

}  // namespace qx
