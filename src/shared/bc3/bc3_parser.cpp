#include "shared/bc3/bc3_parser.h"

#include "core/util/dinero.h"
#include "core/util/uuid.h"
#include "shared/models/numeracion.h"

#include <QSet>

#include <cmath>

namespace qx {

namespace {

// Trimmed, every run of white space one blank.
std::string limpiar(const QString &texto) { return texto.simplified().toStdString(); }

}  // namespace

double Bc3Parser::parseDouble(const QString &texto) {
    QString t = texto.trimmed();
    if (t.isEmpty()) return 0;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

std::string Bc3Parser::mapearUnidad(const QString &unidad) {
    const QString u = unidad.toLower().trimmed();
    if (u == u"m2" || u == u"m²") return "m2";
    if (u == u"m3" || u == u"m³") return "m3";
    if (u == u"m" || u == u"ml") return "m";
    if (u == u"kg" || u == u"t" || u == u"tm" || u == u"tn") return "peso";
    if (u == u"h" || u == u"hora" || u == u"horas") return "hora";
    return "unidad";
}

QStringList Bc3Parser::normalizarLineas(const QString &texto) {
    QStringList registros;
    QString actual;
    bool enRegistro = false;
    const auto cerrar = [&] {
        const QString registro = actual.trimmed();
        if (!registro.isEmpty()) registros << registro;
        actual.clear();
    };
    for (QString linea : texto.split(QLatin1Char('\n'))) {
        linea.remove(QLatin1Char('\r')).remove(QChar(0x1A));
        qsizetype inicio = 0;
        while (inicio < linea.size() && linea.at(inicio).isSpace()) ++inicio;
        if (linea.mid(inicio, 1) == QLatin1String("~")) {
            cerrar();
            enRegistro = true;
            actual = linea.mid(inicio);
        } else if (enRegistro) {
            actual += linea;
        }
    }
    cerrar();
    return registros;
}

PresupuestoCapitulado Bc3Parser::parsear(const QString &texto, const QString &nombreArchivo) {
    return leer(texto, nombreArchivo).presupuesto;
}

Bc3Parser::Lectura Bc3Parser::leer(const QString &texto, const QString &nombreArchivo) {
    Bc3Parser parser;
    parser.leerRegistros(normalizarLineas(texto));
    return {parser.construir(nombreArchivo), parser.precioRaiz()};
}

void Bc3Parser::leerRegistros(const QStringList &registros) {
    for (const QString &r : registros) {
        if (r.startsWith(u"~C|"))
            procesarC(r);
        else if (r.startsWith(u"~D|"))
            procesarD(r);
        else if (r.startsWith(u"~T|"))
            procesarT(r);
    }
}

void Bc3Parser::procesarC(const QString &registro) {
    const QStringList f = registro.mid(3).split(QLatin1Char('|'));
    const QString codigo = f.at(0).trimmed();
    if (codigo.isEmpty()) return;
    Concepto c;
    if (f.size() > 1) c.unidad = f.at(1).trimmed();
    if (f.size() > 2) c.resumen = f.at(2).simplified();
    if (f.size() > 3) c.precio = parseDouble(f.at(3));
    if (!conceptos_.contains(codigo)) ordenConceptos_ << codigo;
    conceptos_.insert(codigo, c);
}

void Bc3Parser::procesarD(const QString &registro) {
    const QString resto = registro.mid(3);
    const qsizetype barra = resto.indexOf(QLatin1Char('|'));
    if (barra < 0) return;
    const QString padre = resto.left(barra).trimmed();
    // The children are the field up to the next "|"; a list without its closing "\" (or
    // without the closing "|") keeps its last quantity.
    QString hijos = resto.mid(barra + 1);
    if (const qsizetype fin = hijos.indexOf(QLatin1Char('|')); fin >= 0) hijos.truncate(fin);
    const QStringList piezas = hijos.split(QLatin1Char('\\'));
    QVector<Componente> lista;
    for (qsizetype i = 0; i + 2 < piezas.size(); i += 3) {
        const QString codigo = piezas.at(i).trimmed();
        if (codigo.isEmpty()) continue;
        lista.push_back({codigo, parseDouble(piezas.at(i + 2))});
    }
    if (lista.isEmpty()) return;
    if (!descomposiciones_.contains(padre)) ordenDescomposiciones_ << padre;
    descomposiciones_.insert(padre, lista);
}

void Bc3Parser::procesarT(const QString &registro) {
    const QStringList f = registro.mid(3).split(QLatin1Char('|'));
    if (f.size() < 2) return;
    const QString codigo = f.at(0).trimmed();
    if (codigo.isEmpty()) return;
    textos_.insert(codigo, f.at(1).simplified());
}

std::optional<QString> Bc3Parser::resolverCodigo(const QString &codigo) const {
    for (const QString &c : {codigo, codigo + QLatin1String("#"), codigo + QLatin1String("##")})
        if (conceptos_.contains(c)) return c;
    return std::nullopt;
}

std::optional<QString> Bc3Parser::resolverDescomp(const QString &codigo) const {
    for (const QString &c : {codigo, codigo + QLatin1String("#"), codigo + QLatin1String("##")})
        if (descomposiciones_.contains(c)) return c;
    return std::nullopt;
}

std::optional<QString> Bc3Parser::raiz() const {
    for (const QString &c : ordenConceptos_)
        if (c.endsWith(u"##")) return c;
    for (const QString &c : ordenConceptos_)
        if (c.endsWith(u'#')) return c;
    QSet<QString> hijos;
    for (const auto &lista : descomposiciones_)
        for (const Componente &h : lista) hijos.insert(h.codigo);
    for (const QString &p : ordenDescomposiciones_)
        if (!hijos.contains(p)) return p;
    return std::nullopt;
}

std::optional<Partida> Bc3Parser::partida(const Componente &componente) const {
    const QString codigo = resolverCodigo(componente.codigo).value_or(componente.codigo);
    const auto concepto = conceptos_.constFind(codigo);
    if (concepto == conceptos_.cend()) return std::nullopt;
    Partida p;
    p.id = nuevoUuid();
    p.nombre = limpiar(concepto->resumen);
    p.unidadMedida = mapearUnidad(concepto->unidad);
    p.precioUnitario = concepto->precio;
    const double q = componente.cantidad > 0 ? componente.cantidad : 1;
    if (p.usaMediciones()) {
        Medicion m;
        m.id = nuevoUuid();
        m.ancho = q;
        m.alto = 1;
        if (p.unidadMedida == "m3") m.fondo = 1;
        p.cantidad = 1;
        p.mediciones.push_back(std::move(m));
    } else {
        p.cantidad = q;
    }
    if (const auto t = textos_.constFind(codigo); t != textos_.cend())
        p.descripcion = t->toStdString();
    else if (const auto t2 = textos_.constFind(componente.codigo); t2 != textos_.cend())
        p.descripcion = t2->toStdString();
    return p;
}

Capitulo Bc3Parser::capitulo(const QString &codigo, int posicion, const QString &raiz) const {
    const QString resuelto = resolverCodigo(codigo).value_or(codigo);
    const auto concepto = conceptos_.constFind(resuelto);
    const bool conConcepto = concepto != conceptos_.cend();
    Capitulo c;
    c.id = nuevoUuid();
    c.orden = posicion;
    c.titulo = conConcepto ? limpiar(concepto->resumen) : resuelto.toStdString();
    // A chapter's code that only resolves to the root's own list (a budget titled "C01"
    // has the root C01## beside the chapter C01#) is a chapter without items.
    if (const auto d = resolverDescomp(codigo); d && *d != raiz)
        for (const Componente &h : descomposiciones_.value(*d))
            if (auto p = partida(h)) c.partidas.push_back(std::move(*p));

    // A chapter priced a little apart from its items' sum (rounding in the program that
    // wrote the file) moves the difference onto its last item's unit price.
    if (c.partidas.empty() || !conConcepto || !(concepto->precio > 0)) return c;
    double suma = 0;
    for (const Partida &p : c.partidas) suma += p.totalUnidades() * p.precioUnitario;
    // When the difference reaches a cent, the whole of it moves, not its rounding to cents:
    // items with quantities of three decimals sum to fractions of a cent, and moving only
    // the rounded cents left a chapter up to half a cent off its price, so the budget's
    // total missed the file's by cents.
    const double diferencia = concepto->precio - suma;
    const double centimos = redondear2(diferencia);
    Partida &ultima = c.partidas.back();
    const double unidades = ultima.totalUnidades();
    if (centimos != 0 && std::fabs(centimos) < 1 && unidades > 0)
        ultima.precioUnitario = redondear(ultima.precioUnitario + diferencia / unidades, 6);
    return c;
}

PresupuestoCapitulado Bc3Parser::construir(const QString &nombreArchivo) const {
    PresupuestoCapitulado p;
    p.id = nuevoUuid();
    p.numero = 0;
    p.fecha = momentoActual();
    p.estado = "borrador";
    const auto r = raiz();
    const auto concepto = r ? conceptos_.constFind(*r) : conceptos_.cend();
    p.titulo =
        concepto != conceptos_.cend() ? limpiar(concepto->resumen) : nombreArchivo.toStdString();
    if (!r || !descomposiciones_.contains(*r)) return p;
    const QVector<Componente> hijos = descomposiciones_.value(*r);
    for (int i = 0; i < hijos.size(); ++i)
        p.capitulos.push_back(capitulo(hijos.at(i).codigo, i, *r));
    return p;
}

std::optional<double> Bc3Parser::precioRaiz() const {
    const auto r = raiz();
    if (!r) return std::nullopt;
    const auto concepto = conceptos_.constFind(*r);
    if (concepto == conceptos_.cend() || concepto->precio == 0) return std::nullopt;
    return concepto->precio;
}

}  // namespace qx
