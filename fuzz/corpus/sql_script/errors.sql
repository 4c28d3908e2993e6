INSERT INTO Nope VALUES (1);
SELECT * FROM Log;
-- comment
;;
