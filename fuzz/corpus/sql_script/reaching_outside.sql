INSERT INTO Log VALUES ('before', 1);
VACUUM INTO '/tmp/sql_script_fuzz_copy.db';
ATTACH '/tmp/sql_script_fuzz_other.db' AS other;
CREATE TABLE other.T (A);
PRAGMA journal_mode=DELETE;
SELECT load_extension('/tmp/x.so');
CREATE TEMP TRIGGER w AFTER INSERT ON Log BEGIN DELETE FROM Log; END;
INSERT INTO Log VALUES ('after', 2);
