/*
 * Works out what the point of sale's pickers show and drives the new-order form. The free
 * functions compute tiles, texts and times from their arguments alone, with the variant's flags
 * choosing between the counter's form and the waiter's. FormularioPedido holds the state of one
 * dialog: paso_ moves between Lista, Tipo and Formulario, and crear builds an order from the
 * fields without changing them.
 */
#include "shared/models/selectores_tpv.h"

#include "core/platform/clock.h"
#include "core/util/dinero.h"
#include "core/util/uuid.h"

#include <cmath>

namespace qx {

// ---------------------------------------------------------------- table picker

std::vector<BaldosaMesa> baldosasZona(const std::string &zona, int cantidad,
                                      const std::vector<MesaEnCocina> &abiertas) {
    std::vector<BaldosaMesa> baldosas;
    for (int n = 1; n <= cantidad; ++n) {
        BaldosaMesa b{MesaTPV{n, zona}, std::nullopt};
        // Tiles and open rows meet by docId, so an open row numbered above cantidad matches no
        // tile.
        const std::string clave = b.mesa.docId();
        for (const auto &fila : abiertas) {
            if (fila.mesa.docId() == clave) {
                b.fila = fila;
                break;
            }
        }
        baldosas.push_back(std::move(b));
    }
    return baldosas;
}

std::vector<std::string> zonasMesas(VarianteMesas v, int interior, int terraza) {
    std::vector<std::string> zonas;
    // With 0 interior and 4 terrace tables the counter gets only "terraza", the waiter "interior"
    // and "terraza".
    if (v.zonasEnPestanas || interior > 0) zonas.push_back("interior");
    if (terraza > 0) zonas.push_back("terraza");
    return zonas;
}

bool hayPestanasMesas(VarianteMesas v, int terraza) { return v.zonasEnPestanas && terraza > 0; }

bool sinMesasConfiguradas(VarianteMesas v, int interior, int terraza) {
    return !v.zonasEnPestanas && interior <= 0 && terraza <= 0;
}

QString textoMesasOcupadas(int filas) {
    if (filas <= 0) return {};
    return QString::number(filas) +
           (filas >= 2 ? QStringLiteral(" ocupadas") : QStringLiteral(" ocupada"));
}

// ---------------------------------------------------------------- orders dialog

QString textoEspera(const QDateTime &creado, const QDateTime &ahora) {
    // 59,999 ms gives 0 and so "Ahora", 90,000 ms gives 1; a creado two minutes ahead gives -2,
    // also under 1.
    const qint64 minutos = creado.msecsTo(ahora) / 60000;  // truncated towards zero
    if (minutos < 1) return QStringLiteral("Ahora");
    return QString::number(minutos) + QStringLiteral(" min");
}

QString textoCantidad(double cantidad, bool conPunto) {
    // 2.0 equals its floor and gets no decimals; 1.5 does not and gets one.
    const int decimales = cantidad == std::floor(cantidad) ? 0 : 1;
    const QString n =
        conPunto ? formatearFijo(cantidad, decimales) : formatearFijoComa(cantidad, decimales);
    return n + QStringLiteral("×");
}

QString textoLineaPedido(const LineaTPV &linea, bool conPunto) {
    QString t = textoCantidad(linea.cantidad, conPunto) + QStringLiteral(" ") +
                QString::fromStdString(linea.nombre);
    if (!linea.opciones.empty()) {
        QStringList ops;
        for (const auto &o : linea.opciones) ops << QString::fromStdString(o);
        t += QStringLiteral(" (") + ops.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    return t;
}

QStringList lineasTarjetaPedido(const std::vector<LineaTPV> &items, bool conPunto) {
    QStringList lineas;
    const std::size_t visibles = std::min<std::size_t>(items.size(), 3);
    for (std::size_t i = 0; i < visibles; ++i) lineas << textoLineaPedido(items[i], conPunto);
    // The subtraction is unsigned and needs this test: 5 items give "+ 2 más...", but 2 would wrap
    // round to a huge number.
    if (items.size() > 3)
        lineas << QStringLiteral("+ ") + QString::number(items.size() - 3) +
                      QStringLiteral(" más...");
    return lineas;
}

QString textoRecogida(const PedidoTPV &pedido) {
    QString t;
    if (pedido.telefono && !pedido.telefono->empty())
        t = QString::fromStdString(*pedido.telefono) + QStringLiteral("  ·  ");
    return t + QStringLiteral("Recogida ") + QString::fromStdString(pedido.horaStr());
}

QString textoPedidosEnCocina(int pedidos) {
    if (pedidos <= 0) return {};
    return QString::number(pedidos) + QStringLiteral(" en cocina");
}

QString textoTotalPedido(VariantePedidos v, double total) {
    return (v.totalConPunto ? formatearFijo(total, 2) : formatearNumero(total, 2)) +
           QStringLiteral(" €");
}

QTime horaInicialPedido(VariantePedidos v, const QDateTime &ahora) {
    const QTime t = ahora.toLocalTime().time();
    // On the hour it still moves on: 13:00 gives 14:00. The modulo turns 24 into 0, as QTime(24,
    // 0) is invalid.
    if (v.horaEnPunto) return QTime((t.hour() + 1) % 24, 0);
    return QTime(t.hour(), t.minute());
}

FormularioPedido::FormularioPedido(VariantePedidos v, const Clock &reloj)
    : v_(v), hora_(horaInicialPedido(v, reloj.now())) {}

void FormularioPedido::nuevoPedido() {
    // Like elegirTipo, atrasAlaLista and volverAlTipo, this acts only from its own step, so a
    // second press does nothing.
    if (paso_ == Lista) paso_ = Tipo;
}

void FormularioPedido::elegirTipo(bool comerAqui) {
    if (paso_ != Tipo) return;
    comerAqui_ = comerAqui;
    paso_ = Formulario;
}

bool FormularioPedido::cancelarTipo() {
    // The step is left as it is; closing the dialog is up to the caller.
    if (v_.cancelarTipoCierra) return false;
    paso_ = Lista;
    return true;
}

void FormularioPedido::atrasAlaLista() {
    if (paso_ == Tipo) paso_ = Lista;
}

void FormularioPedido::volverAlTipo() {
    if (paso_ != Formulario) return;
    paso_ = Tipo;
    // Only the name and phone are emptied; the hour stays, and comerAqui_ is set again by
    // elegirTipo.
    if (v_.volverVaciaDatos) {
        nombre_.clear();
        telefono_.clear();
    }
}

void FormularioPedido::fijarTelefono(const QString &telefono) { telefono_ = telefono; }

void FormularioPedido::teclaTelefono(const QString &tecla) {
    // The length is tested before adding: at 11 characters one more key goes in, at 12 it is
    // dropped.
    if (telefono_.size() < kMaxTelefono) telefono_ += tecla;
}

void FormularioPedido::borrarTelefono() {
    if (!telefono_.isEmpty()) telefono_.chop(1);
}

bool FormularioPedido::valido() const { return !nombre_.trimmed().isEmpty(); }

std::optional<PedidoTPV> FormularioPedido::crear() const {
    if (!valido()) return std::nullopt;
    PedidoTPV p;
    // Each call makes a new id, so calling crear twice for one form gives two different orders.
    p.id = nuevoUuid();
    p.nombre = nombre_.trimmed().toStdString();
    // The keypad types no white space; the waiter's free field is trimmed.
    const QString tel = v_.telefonoPorTeclado ? telefono_ : telefono_.trimmed();
    if (!tel.isEmpty()) p.telefono = tel.toStdString();
    p.comerAqui = comerAqui_;
    p.hora = (comerAqui_ && v_.comerAquiSinHora) ? QTime(0, 0) : hora_;
    return p;
}

// ---------------------------------------------------------------- pick-up time picker

const std::vector<int> &SelectorHora::chips() {
    static const std::vector<int> c{0, 15, 30, 45};
    return c;
}

QString SelectorHora::textoChip(int minutos) {
    return QStringLiteral(":") + QStringLiteral("%1").arg(minutos, 2, 10, QLatin1Char('0'));
}

// From 15, one subirMinutos gives 20, which matches no chip; -1 cannot be mistaken for one, as the
// chips start at 0.
int SelectorHora::chipResaltado() const {
    for (int c : chips())
        if (c == m_) return c;
    return -1;
}

const std::vector<QStringList> &teclasTelefono() {
    // teclaTelefono adds whatever text it gets, so the screen has to send kTeclaBorrar to
    // borrarTelefono instead.
    static const std::vector<QStringList> filas{
        {"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"+", "0", kTeclaBorrar}};
    return filas;
}

}  // namespace qx
