-- The workshop's notes and photo lists edited in one step on the database, with the same
-- contract as the embedded engine's (sqlite_rpc_taller.cpp):
--   editar_listas_taller(p_empresa_id, p_tabla, p_id, p_nota, p_fotos_anadir, p_foto_quitar)
--       under the row's lock on `reparaciones` or `pedidos_citas` (any other table:
--       22023): appends p_nota to `notas` (after an empty line when there are notes),
--       removes from `fotos` every entry equal to p_foto_quitar, then appends
--       p_fotos_anadir (a JSON array, else 22023). Answers {notas, fotos} as stored, or
--       null when the record is not the company's. A note or a photo another device
--       added meanwhile is never lost.
-- Errors as the other procedures: 23502 for a missing company, 42501 for another
-- company's. Safe to run again.

CREATE OR REPLACE FUNCTION public.editar_listas_taller(
  p_empresa_id uuid DEFAULT NULL, p_tabla text DEFAULT NULL, p_id uuid DEFAULT NULL,
  p_nota text DEFAULT NULL, p_fotos_anadir jsonb DEFAULT NULL, p_foto_quitar text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_notas text;
  v_fotos jsonb;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_fotos_anadir IS NOT NULL AND jsonb_typeof(p_fotos_anadir) <> 'array' THEN
    RAISE EXCEPTION 'Las fotos añadidas deben ser una lista' USING ERRCODE = '22023';
  END IF;
  IF p_tabla = 'reparaciones' THEN
    SELECT r.notas, r.fotos INTO v_notas, v_fotos FROM public.reparaciones r
     WHERE r.id = p_id AND r.empresa_id = p_empresa_id FOR UPDATE;
  ELSIF p_tabla = 'pedidos_citas' THEN
    SELECT r.notas, r.fotos INTO v_notas, v_fotos FROM public.pedidos_citas r
     WHERE r.id = p_id AND r.empresa_id = p_empresa_id FOR UPDATE;
  ELSE
    RAISE EXCEPTION 'Tabla no válida' USING ERRCODE = '22023';
  END IF;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  IF p_nota IS NOT NULL AND p_nota <> '' THEN
    v_notas := CASE WHEN coalesce(v_notas, '') = '' THEN p_nota
                    ELSE v_notas || E'\n\n' || p_nota END;
  END IF;
  IF v_fotos IS NULL OR jsonb_typeof(v_fotos) <> 'array' THEN
    v_fotos := '[]'::jsonb;
  END IF;
  IF p_foto_quitar IS NOT NULL THEN
    SELECT coalesce(jsonb_agg(t.e ORDER BY t.i), '[]'::jsonb) INTO v_fotos
      FROM jsonb_array_elements(v_fotos) WITH ORDINALITY AS t(e, i)
     WHERE t.e IS DISTINCT FROM to_jsonb(p_foto_quitar);
  END IF;
  IF p_fotos_anadir IS NOT NULL THEN
    v_fotos := v_fotos || p_fotos_anadir;
  END IF;
  IF p_tabla = 'reparaciones' THEN
    UPDATE public.reparaciones SET notas = v_notas, fotos = v_fotos
     WHERE id = p_id AND empresa_id = p_empresa_id;
  ELSE
    UPDATE public.pedidos_citas SET notas = v_notas, fotos = v_fotos
     WHERE id = p_id AND empresa_id = p_empresa_id;
  END IF;
  RETURN jsonb_build_object('notas', v_notas, 'fotos', v_fotos);
END
$$;

REVOKE ALL ON FUNCTION public.editar_listas_taller(uuid, text, uuid, text, jsonb, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.editar_listas_taller(uuid, text, uuid, text, jsonb, text) TO authenticated, service_role;
