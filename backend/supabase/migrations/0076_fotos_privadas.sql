-- The repairs' and orders' photos (the reparaciones bucket) show customers' devices and
-- belongings: the bucket is private. The company's accounts read its files with their
-- session (storage's own rules: 0004, only under the company's folder); the tracking
-- page hands them as addresses signed for ten minutes (0046). No address of a photo is
-- permanent. The photo addresses kept in the rows keep their form: they name the object.
--
-- Without Supabase's storage schema (a plain PostgreSQL) this part is left out.
DO $$
BEGIN
  IF to_regnamespace('storage') IS NULL THEN
    RAISE WARNING 'Sin esquema storage: no se ajusta el bucket de reparaciones';
    RETURN;
  END IF;
  UPDATE storage.buckets SET public = false WHERE id = 'reparaciones';
END
$$;
