INSERT INTO Log VALUES ('a;b', 1);
UPDATE Log SET Value = Value + 1 WHERE Text = 'a;b';
