-- Saving an edited chaptered budget, with the same contract as the embedded engine's
-- (sqlite_rpc_numeracion.cpp):
--   guardar_presupuesto_capitulado(p_empresa_id, p_presupuesto, p_version_base)
--       stores the budget row p_presupuesto (its id, its new `version` and the columns to
--       write) in one transaction, only over the version its copy was read from:
--       p_version_base, '' for a row stored without one, NULL for a copy never read from
--       the database. A row of the company that holds another version, or holds as
--       invoiced an item the copy has not invoiced, is left alone and the answer is
--       {"guardado": false}. A row already at the new version (an earlier call whose
--       answer was lost) is answered as stored; a missing row is inserted again, and an id
--       another company uses is a unique violation (23505). Answers {"guardado": true}.
-- Errors: 23502 for a missing company, row, id or version; 22P02 for a row that is not an
-- object; 22023 for a row of another company than p_empresa_id; 42501 for another
-- company's budget. Safe to run again.

CREATE OR REPLACE FUNCTION public.guardar_presupuesto_capitulado(
  p_empresa_id uuid DEFAULT NULL, p_presupuesto jsonb DEFAULT NULL,
  p_version_base text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_id uuid;
  v_version text;
  v_vieja public.presupuestos_capitulados;
  v_fila public.presupuestos_capitulados;
BEGIN
  IF p_empresa_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_empresa_id' USING ERRCODE = '23502';
  END IF;
  IF p_presupuesto IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_presupuesto' USING ERRCODE = '23502';
  END IF;
  IF jsonb_typeof(p_presupuesto) IS DISTINCT FROM 'object' THEN
    RAISE EXCEPTION 'p_presupuesto debe ser un objeto JSON' USING ERRCODE = '22P02';
  END IF;
  v_id := (p_presupuesto ->> 'id')::uuid;
  IF v_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro id' USING ERRCODE = '23502';
  END IF;
  v_version := p_presupuesto ->> 'version';
  IF coalesce(v_version, '') = '' THEN
    RAISE EXCEPTION 'Falta el parámetro version' USING ERRCODE = '23502';
  END IF;
  IF (p_presupuesto ->> 'empresa_id') IS NOT NULL
     AND (p_presupuesto ->> 'empresa_id')::uuid IS DISTINCT FROM p_empresa_id THEN
    RAISE EXCEPTION 'p_presupuesto es de otra empresa que p_empresa_id' USING ERRCODE = '22023';
  END IF;
  IF p_empresa_id IS DISTINCT FROM public.mi_empresa_id()
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                      WHERE r.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                        AND (r.rolbypassrls OR r.rolsuper)) THEN
    RAISE EXCEPTION 'No se pueden guardar presupuestos de otra empresa'
      USING ERRCODE = '42501', DETAIL = format('empresa %s', p_empresa_id);
  END IF;

  -- Locked until the end: a save from another device waits here, and then finds this
  -- one's version.
  SELECT * INTO v_vieja FROM public.presupuestos_capitulados p
   WHERE p.id = v_id AND p.empresa_id = p_empresa_id
   FOR UPDATE;
  IF NOT FOUND THEN
    v_fila := jsonb_populate_record(NULL::public.presupuestos_capitulados, p_presupuesto);
    v_fila.id := v_id;
    v_fila.empresa_id := p_empresa_id;
    v_fila.estado := coalesce(v_fila.estado, 'borrador');
    v_fila.capitulos := coalesce(v_fila.capitulos, '[]'::jsonb);
    v_fila.created_at := coalesce(v_fila.created_at, now());
    INSERT INTO public.presupuestos_capitulados VALUES (v_fila.*);
    RETURN jsonb_build_object('guardado', true);
  END IF;
  IF v_vieja.version IS NOT DISTINCT FROM v_version THEN
    RETURN jsonb_build_object('guardado', true);
  END IF;
  IF (p_version_base IS NOT NULL AND coalesce(v_vieja.version, '') <> p_version_base)
     OR EXISTS (
       SELECT 1
         FROM jsonb_array_elements(CASE WHEN jsonb_typeof(v_vieja.capitulos) = 'array'
                                        THEN v_vieja.capitulos ELSE '[]'::jsonb END) c,
              jsonb_array_elements(CASE WHEN jsonb_typeof(c -> 'partidas') = 'array'
                                        THEN c -> 'partidas' ELSE '[]'::jsonb END) f
        WHERE jsonb_typeof(f) = 'object' AND f -> 'facturada' = 'true'::jsonb
          AND jsonb_typeof(f -> 'id') = 'string'
          AND EXISTS (
            SELECT 1
              FROM jsonb_array_elements(CASE WHEN jsonb_typeof(p_presupuesto -> 'capitulos') = 'array'
                                             THEN p_presupuesto -> 'capitulos' ELSE '[]'::jsonb END) nc,
                   jsonb_array_elements(CASE WHEN jsonb_typeof(nc -> 'partidas') = 'array'
                                             THEN nc -> 'partidas' ELSE '[]'::jsonb END) np
             WHERE jsonb_typeof(np) = 'object' AND np -> 'id' = f -> 'id'
               AND (np -> 'facturada') IS DISTINCT FROM 'true'::jsonb)) THEN
    RETURN jsonb_build_object('guardado', false);
  END IF;
  -- The columns the row names are written; the others keep what is stored.
  v_fila := jsonb_populate_record(v_vieja, p_presupuesto);
  UPDATE public.presupuestos_capitulados p
     SET numero = v_fila.numero, titulo = v_fila.titulo, cliente_id = v_fila.cliente_id,
         cliente_nombre = v_fila.cliente_nombre, fecha = v_fila.fecha, estado = v_fila.estado,
         notas = v_fila.notas, capitulos = v_fila.capitulos, created_at = v_fila.created_at,
         version = v_fila.version
   WHERE p.id = v_id AND p.empresa_id = p_empresa_id;
  RETURN jsonb_build_object('guardado', true);
END
$$;

REVOKE ALL ON FUNCTION public.guardar_presupuesto_capitulado(uuid, jsonb, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.guardar_presupuesto_capitulado(uuid, jsonb, text) TO authenticated, service_role;
