/*
 * Keeps the rows of one period with a loading flag, and carries out reads and writes on the
 * repository of the session's company. Only cargar() changes the rows and emits cambiado, so after
 * creating, deleting or importing the caller must load again to see the result. Loads may overlap,
 * and a request number decides whose answer counts. The search, captions, labels and colours are
 * static and depend on their arguments alone.
 */
#include "features/presupuestos/lista_presupuestos_controlador.h"

#include "core/util/fechas.h"

#include <QDebug>
#include <QPointer>

namespace qx {

ListaPresupuestosControlador::ListaPresupuestosControlador(Repositorios &repos, Sesion &sesion,
                                                           QObject *parent)
    : QObject(parent), repos_(repos), sesion_(sesion) {}

// Asks the session for the company on each call, so an operation uses the company current when it
// starts. The coroutines keep the result in a local, which lasts through their waits.
PresupuestoCapituladoRepository ListaPresupuestosControlador::repo() const {
    return repos_.presupuestosCapitulados(sesion_.empresaId.value());
}

QCoro::Task<std::optional<std::vector<int>>> ListaPresupuestosControlador::anios(int anioActual) {
    if (sesion_.empresaId.value().empty()) co_return std::nullopt;
    PresupuestoCapituladoRepository r = repo();
    try {
        const std::optional<QDateTime> antigua = co_await r.fechaMasAntigua();
        std::vector<int> v;
        // With an oldest budget of 2021 and 2024 as the current year, the loop gives 2024, 2023,
        // 2022, 2021. If the oldest is dated 2026, min() holds the limit at 2024 and the list
        // still has one year.
        const int ultimo = antigua ? std::min(antigua->date().year(), anioActual) : anioActual;
        for (int a = anioActual; a >= ultimo; --a) v.push_back(a);
        co_return v;
    } catch (const std::exception &e) {
        qWarning().noquote() << "años de los presupuestos:" << e.what();
    }
    // A failed read still returns years, because an empty optional would make the screen skip its
    // first load.
    co_return aniosTrasFallo(anioActual);
}

QCoro::Task<void> ListaPresupuestosControlador::cargar(std::optional<LimitesPeriodo> limites) {
    QPointer<ListaPresupuestosControlador> yo(this);
    if (sesion_.empresaId.value().empty()) co_return;
    // If load 1 answers after load 2 has begun, its n is 1 and peticion_ is 2, so its rows are
    // dropped and cargando_ stays true until load 2 ends.
    const int n = ++peticion_;
    if (!limites) {
        // The number was already taken above, so an earlier load still waiting cannot fill the
        // emptied list again.
        presupuestos_.clear();
        cargando_ = false;
        ++terminadas_;
        Q_EMIT cambiado();
        co_return;
    }
    cargando_ = true;
    Q_EMIT cambiado();
    PresupuestoCapituladoRepository r = repo();
    std::optional<std::vector<PresupuestoCapitulado>> leidos;
    try {
        leidos = co_await r.listar(limites->desde, limites->hasta);
    } catch (const std::exception &e) {
        qWarning().noquote() << "lista de presupuestos:" << e.what();
    }
    if (!yo) co_return;
    // Counted before the check for a newer request, so dropped answers count as ended too.
    ++terminadas_;
    if (n != peticion_) co_return;
    // After a failure leidos is empty and the rows stay, but the flag is still cleared and the
    // change signalled, or the spinner would never go.
    if (leidos) presupuestos_ = std::move(*leidos);
    cargando_ = false;
    Q_EMIT cambiado();
}

QCoro::Task<std::string> ListaPresupuestosControlador::crear() {
    PresupuestoCapituladoRepository r = repo();
    const PresupuestoCapitulado p = co_await r.crear();
    co_return p.id;
}

QCoro::Task<void> ListaPresupuestosControlador::borrar(std::string id) {
    PresupuestoCapituladoRepository r = repo();
    co_await r.borrar(std::move(id));
}

QCoro::Task<ListaPresupuestosControlador::Importado>
ListaPresupuestosControlador::importar(QByteArray bytes, QString nombreArchivo,
                                       std::shared_ptr<ProcesoImportacionBc3::Estado> estado) {
    // Read first: a file that cannot be read stores nothing and takes no number. Named
    // values: a temporary argument of a coroutine inside co_await is destroyed twice by
    // this compiler.
    PresupuestoCapituladoRepository r = repo();
    auto importacion = ProcesoImportacionBc3::importar(r, std::move(bytes),
                                                       std::move(nombreArchivo), std::move(estado));
    co_return co_await std::move(importacion);
}

std::vector<PresupuestoCapitulado>
ListaPresupuestosControlador::filtrar(const std::vector<PresupuestoCapitulado> &lista,
                                      const QString &texto) {
    const QString buscado = texto.trimmed().toLower();
    if (buscado.isEmpty()) return lista;
    std::vector<PresupuestoCapitulado> r;
    const auto contiene = [&buscado](const std::string &s) {
        return QString::fromStdString(s).toLower().contains(buscado);
    };
    for (const auto &p : lista)
        if (contiene(p.titulo) || (p.clienteNombre && contiene(*p.clienteNombre)) ||
            contiene(p.numeroStr()))
            r.push_back(p);
    return r;
}

QString ListaPresupuestosControlador::tituloFiltro(const FiltroPeriodo &filtro) {
    QString t = filtro.leyenda();
    // The check comes first because t[0] needs at least one character.
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    return t;
}

QString ListaPresupuestosControlador::estadoLabel(const std::string &estado) {
    // States are compared exactly, case included: "Enviado" is not "enviado" and would fall
    // through to the last line.
    if (estado == "borrador") return QStringLiteral("Borrador");
    if (estado == "enviado") return QStringLiteral("Enviado");
    if (estado == "aceptado") return QStringLiteral("Aceptado");
    if (estado == "en_ejecucion") return QStringLiteral("En ejecución");
    if (estado == "completado") return QStringLiteral("Completado");
    return QString::fromStdString(estado);
}

// Uses the same state strings as estadoLabel(), so a new state needs a line in both. A draft has
// none here and takes the final grey.
QColor ListaPresupuestosControlador::estadoColor(const std::string &estado) {
    if (estado == "enviado") return QColor(0x1A, 0x91, 0x6E);
    if (estado == "aceptado") return QColor(0x15, 0x65, 0xC0);
    if (estado == "en_ejecucion") return QColor(0xB0, 0x7D, 0x04);
    if (estado == "completado") return QColor(0x5C, 0x6B, 0xC0);
    return QColor(0x75, 0x75, 0x75);
}

QString ListaPresupuestosControlador::preguntaBorrado(const PresupuestoCapitulado &p) {
    const std::string nombre = p.titulo.empty() ? p.numeroStr() : p.titulo;
    return QStringLiteral("¿Seguro que quieres borrar \"%1\"?").arg(QString::fromStdString(nombre));
}

}  // namespace qx
