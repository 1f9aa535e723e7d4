-- The long histories read a page at a time, with the same contract as the embedded
-- engine's (sqlite_rpc_historial.cpp):
--
--   pagina_tickets(p_empresa_id, p_desde, p_hasta, p_serie, p_busqueda, p_antes_fecha,
--                  p_antes_id, p_limite, p_contar, p_antes_numero)
--       the company's tickets with p_desde <= fecha_hora < p_hasta, of the series
--       p_serie when given, whose numero contains p_busqueda (case ignored) when given,
--       newest first (fecha_hora, then numero in code-point order with none as "", then
--       id, all descending), at most p_limite (1-500, 50 when not given), strictly after
--       the cursor (p_antes_fecha, p_antes_numero, p_antes_id) when one is given. Answers {"filas": [...]} and, for a first page (no cursor) unless p_contar
--       is false, "cantidad": how many tickets the whole period holds under the same
--       filters.
--   pagina_documentos(p_empresa_id, p_tipo, p_desde, p_hasta, p_serie,
--                     p_incluir_sin_serie, p_busqueda, p_antes_fecha, p_antes_id, p_limite,
--                     p_contar, p_antes_numero)
--       the same over the documents of one type by `fecha`; p_incluir_sin_serie also
--       brings the documents stored without a series (null or empty) when p_serie is
--       given; the search matches numero or cliente_nombre.
--   series_tickets(p_empresa_id), series_documentos(p_empresa_id, p_tipo)
--       the distinct series in use (a JSON array of texts, with null when some rows have
--       none), in no particular order, read by jumping along the index from one value to
--       the next rather than reading every row.
--
-- Errors as the other procedures: 23502 for a missing company or bound, 42501 for
-- another company's. Safe to run again.

CREATE INDEX IF NOT EXISTS tickets_empresa_serie_idx ON public.tickets (empresa_id, serie, fecha_hora);
CREATE INDEX IF NOT EXISTS documentos_empresa_tipo_fecha_idx ON public.documentos (empresa_id, tipo, fecha);
CREATE INDEX IF NOT EXISTS documentos_empresa_tipo_serie_idx ON public.documentos (empresa_id, tipo, serie);

-- "contains" as an ILIKE pattern: the text's own %, _ and \ taken literally.
CREATE OR REPLACE FUNCTION public._qx_patron_contiene(p_texto text)
RETURNS text
LANGUAGE sql
IMMUTABLE
SET search_path = ''
AS $$
  SELECT CASE WHEN btrim(coalesce(p_texto, '')) = '' THEN NULL
    ELSE '%' || replace(replace(replace(btrim(p_texto), '\', '\\'), '%', '\%'), '_', '\_') || '%'
  END
$$;

CREATE OR REPLACE FUNCTION public.pagina_tickets(
  p_empresa_id uuid DEFAULT NULL, p_desde timestamptz DEFAULT NULL,
  p_hasta timestamptz DEFAULT NULL, p_serie text DEFAULT NULL, p_busqueda text DEFAULT NULL,
  p_antes_fecha timestamptz DEFAULT NULL, p_antes_id uuid DEFAULT NULL,
  p_limite integer DEFAULT 50, p_contar boolean DEFAULT true,
  p_antes_numero text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_patron text := public._qx_patron_contiene(p_busqueda);
  v_filas jsonb;
  v_cantidad bigint;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_desde IS NULL OR p_hasta IS NULL THEN
    RAISE EXCEPTION 'Falta el periodo' USING ERRCODE = '23502';
  END IF;
  SELECT coalesce(jsonb_agg(to_jsonb(t) ORDER BY t.fecha_hora DESC,
                                     coalesce(t.numero, '') COLLATE "C" DESC, t.id DESC), '[]'::jsonb)
    INTO v_filas
    FROM (SELECT x.* FROM public.tickets x
           WHERE x.empresa_id = p_empresa_id
             AND x.fecha_hora >= p_desde AND x.fecha_hora < p_hasta
             AND (p_serie IS NULL OR x.serie = p_serie)
             AND (v_patron IS NULL OR x.numero ILIKE v_patron)
             AND (p_antes_fecha IS NULL
                  OR x.fecha_hora < p_antes_fecha
                  OR (x.fecha_hora = p_antes_fecha AND p_antes_id IS NOT NULL
                      AND (coalesce(x.numero, '') COLLATE "C" < coalesce(p_antes_numero, '') COLLATE "C"
                           OR (coalesce(x.numero, '') = coalesce(p_antes_numero, '')
                               AND x.id < p_antes_id))))
           ORDER BY x.fecha_hora DESC, coalesce(x.numero, '') COLLATE "C" DESC, x.id DESC
           LIMIT greatest(1, least(coalesce(p_limite, 50), 500))) t;
  IF p_antes_fecha IS NOT NULL OR NOT coalesce(p_contar, true) THEN
    RETURN jsonb_build_object('filas', v_filas);
  END IF;
  SELECT count(*) INTO v_cantidad FROM public.tickets x
   WHERE x.empresa_id = p_empresa_id
     AND x.fecha_hora >= p_desde AND x.fecha_hora < p_hasta
     AND (p_serie IS NULL OR x.serie = p_serie)
     AND (v_patron IS NULL OR x.numero ILIKE v_patron);
  RETURN jsonb_build_object('filas', v_filas, 'cantidad', v_cantidad);
END
$$;

CREATE OR REPLACE FUNCTION public.pagina_documentos(
  p_empresa_id uuid DEFAULT NULL, p_tipo text DEFAULT NULL, p_desde timestamptz DEFAULT NULL,
  p_hasta timestamptz DEFAULT NULL, p_serie text DEFAULT NULL,
  p_incluir_sin_serie boolean DEFAULT false, p_busqueda text DEFAULT NULL,
  p_antes_fecha timestamptz DEFAULT NULL, p_antes_id uuid DEFAULT NULL,
  p_limite integer DEFAULT 50, p_contar boolean DEFAULT true,
  p_antes_numero text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_patron text := public._qx_patron_contiene(p_busqueda);
  v_filas jsonb;
  v_cantidad bigint;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_tipo IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_tipo' USING ERRCODE = '23502';
  END IF;
  IF p_desde IS NULL OR p_hasta IS NULL THEN
    RAISE EXCEPTION 'Falta el periodo' USING ERRCODE = '23502';
  END IF;
  SELECT coalesce(jsonb_agg(to_jsonb(t) ORDER BY t.fecha DESC,
                                     coalesce(t.numero, '') COLLATE "C" DESC, t.id DESC), '[]'::jsonb)
    INTO v_filas
    FROM (SELECT x.* FROM public.documentos x
           WHERE x.empresa_id = p_empresa_id AND x.tipo = p_tipo
             AND x.fecha >= p_desde AND x.fecha < p_hasta
             AND (p_serie IS NULL OR x.serie = p_serie
                  OR (coalesce(p_incluir_sin_serie, false) AND coalesce(x.serie, '') = ''))
             AND (v_patron IS NULL OR x.numero ILIKE v_patron
                  OR x.cliente_nombre ILIKE v_patron)
             AND (p_antes_fecha IS NULL
                  OR x.fecha < p_antes_fecha
                  OR (x.fecha = p_antes_fecha AND p_antes_id IS NOT NULL
                      AND (coalesce(x.numero, '') COLLATE "C" < coalesce(p_antes_numero, '') COLLATE "C"
                           OR (coalesce(x.numero, '') = coalesce(p_antes_numero, '')
                               AND x.id < p_antes_id))))
           ORDER BY x.fecha DESC, coalesce(x.numero, '') COLLATE "C" DESC, x.id DESC
           LIMIT greatest(1, least(coalesce(p_limite, 50), 500))) t;
  IF p_antes_fecha IS NOT NULL OR NOT coalesce(p_contar, true) THEN
    RETURN jsonb_build_object('filas', v_filas);
  END IF;
  SELECT count(*) INTO v_cantidad FROM public.documentos x
   WHERE x.empresa_id = p_empresa_id AND x.tipo = p_tipo
     AND x.fecha >= p_desde AND x.fecha < p_hasta
     AND (p_serie IS NULL OR x.serie = p_serie
          OR (coalesce(p_incluir_sin_serie, false) AND coalesce(x.serie, '') = ''))
     AND (v_patron IS NULL OR x.numero ILIKE v_patron OR x.cliente_nombre ILIKE v_patron);
  RETURN jsonb_build_object('filas', v_filas, 'cantidad', v_cantidad);
END
$$;

-- The distinct series of one company's rows (and type), one index jump per value.
CREATE OR REPLACE FUNCTION public.series_tickets(p_empresa_id uuid DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_serie text;
  v_r jsonb := '[]'::jsonb;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  SELECT x.serie INTO v_serie FROM public.tickets x
   WHERE x.empresa_id = p_empresa_id AND x.serie IS NOT NULL ORDER BY x.serie LIMIT 1;
  WHILE v_serie IS NOT NULL LOOP
    v_r := v_r || to_jsonb(v_serie);
    SELECT x.serie INTO v_serie FROM public.tickets x
     WHERE x.empresa_id = p_empresa_id AND x.serie > v_serie ORDER BY x.serie LIMIT 1;
    IF NOT FOUND THEN v_serie := NULL; END IF;
  END LOOP;
  IF EXISTS (SELECT 1 FROM public.tickets x WHERE x.empresa_id = p_empresa_id AND x.serie IS NULL) THEN
    v_r := v_r || 'null'::jsonb;
  END IF;
  RETURN v_r;
END
$$;

CREATE OR REPLACE FUNCTION public.series_documentos(p_empresa_id uuid DEFAULT NULL,
                                                    p_tipo text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_serie text;
  v_r jsonb := '[]'::jsonb;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_tipo IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_tipo' USING ERRCODE = '23502';
  END IF;
  SELECT x.serie INTO v_serie FROM public.documentos x
   WHERE x.empresa_id = p_empresa_id AND x.tipo = p_tipo AND x.serie IS NOT NULL
   ORDER BY x.serie LIMIT 1;
  WHILE v_serie IS NOT NULL LOOP
    v_r := v_r || to_jsonb(v_serie);
    SELECT x.serie INTO v_serie FROM public.documentos x
     WHERE x.empresa_id = p_empresa_id AND x.tipo = p_tipo AND x.serie > v_serie
     ORDER BY x.serie LIMIT 1;
    IF NOT FOUND THEN v_serie := NULL; END IF;
  END LOOP;
  IF EXISTS (SELECT 1 FROM public.documentos x
              WHERE x.empresa_id = p_empresa_id AND x.tipo = p_tipo AND x.serie IS NULL) THEN
    v_r := v_r || 'null'::jsonb;
  END IF;
  RETURN v_r;
END
$$;

REVOKE ALL ON FUNCTION public._qx_patron_contiene(text) FROM PUBLIC, anon, authenticated;
REVOKE ALL ON FUNCTION public.pagina_tickets(uuid, timestamptz, timestamptz, text, text, timestamptz, uuid, integer, boolean, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.pagina_tickets(uuid, timestamptz, timestamptz, text, text, timestamptz, uuid, integer, boolean, text) TO authenticated, service_role;
REVOKE ALL ON FUNCTION public.pagina_documentos(uuid, text, timestamptz, timestamptz, text, boolean, text, timestamptz, uuid, integer, boolean, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.pagina_documentos(uuid, text, timestamptz, timestamptz, text, boolean, text, timestamptz, uuid, integer, boolean, text) TO authenticated, service_role;
REVOKE ALL ON FUNCTION public.series_tickets(uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.series_tickets(uuid) TO authenticated, service_role;
REVOKE ALL ON FUNCTION public.series_documentos(uuid, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.series_documentos(uuid, text) TO authenticated, service_role;
