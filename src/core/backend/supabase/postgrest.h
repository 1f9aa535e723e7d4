#pragma once
// How a Query is written for the REST interface: the `select`, filter, `order` and
// `limit` parameters, and their percent-encoding into a query string where no value can
// change the meaning of another (every byte other than letters, digits and -._~ is
// encoded, so `&`, `=`, `+`, `,`, `#` and `%` in user text stay part of the value).

#include "core/backend/query.h"
#include "core/util/json.h"

#include <QByteArray>

#include <string>
#include <utility>
#include <vector>

namespace qx::supabase {

// One query parameter as the REST interface reads it, before percent-encoding.
using Parametro = std::pair<std::string, std::string>;
using Parametros = std::vector<Parametro>;

// A value as text: texts as they are, anything else as its JSON text (5, 2.5, true).
std::string textoValor(const Json &valor);

// The right-hand side of a filter: "eq.5", "in.(1,\"a,b\")", "is.null", "ilike.*uno*".
// Throws BackendError "22P02" for an `is` value other than null, true or false.
std::string valorFiltro(const Filter &filtro);

// The column list with white space removed (quoted names keep theirs).
std::string columnasSinEspacios(const std::string &columnas);

// "fecha.desc.nullslast,nombre.asc"
std::string textoOrden(const std::vector<OrderBy> &orden);

// select, then one parameter per filter, order and limit.
Parametros parametrosSelect(const Query &consulta);
// Only the filters (the row selection of update and delete).
Parametros parametrosFiltros(const Query &consulta);

// "k1=v1&k2=v2", keys and values fully percent-encoded.
QByteArray codificarParametros(const Parametros &parametros);

// A path segment, fully percent-encoded ("/" included).
QByteArray codificarSegmento(const std::string &segmento);

// True for a plain SQL identifier (letters, digits and _, not starting with a digit):
// the only table and function names put into a request path.
bool esIdentificador(const std::string &nombre);

}  // namespace qx::supabase
