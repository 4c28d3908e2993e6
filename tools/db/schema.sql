-- Schema of the seed player database "tillow-Lite.db".
-- Column order matters: the game addresses columns by their position in its
-- own column-name tables, so every table lists its columns in that order.
-- The game never creates a table; later schema changes ship as update scripts.

CREATE TABLE LevelInfo (
  ID INTEGER PRIMARY KEY,
  Name TEXT NOT NULL,
  Filename TEXT NOT NULL,
  PackName TEXT NOT NULL,
  Stars INTEGER DEFAULT 0,
  Unlocked INTEGER DEFAULT 0,
  TimesPlayed INTEGER DEFAULT 0,
  TimesFinished INTEGER DEFAULT 0,
  ParTime REAL DEFAULT 0,
  BestScore INTEGER DEFAULT 0,
  CollectibleFound INTEGER DEFAULT -1,
  PlayTime REAL DEFAULT 0,
  TimesRetried INTEGER DEFAULT 0,
  IgnoreInStarCount INTEGER DEFAULT 0,
  Type INTEGER DEFAULT 0,
  StartDate TEXT,
  EndDate TEXT,
  Available INTEGER DEFAULT 1,
  IsBonus INTEGER DEFAULT 0
);

CREATE TABLE LevelPackInfo (
  ID INTEGER PRIMARY KEY,
  PackName TEXT NOT NULL UNIQUE,
  Unlocked INTEGER DEFAULT 0,
  HasPlayed INTEGER DEFAULT 0,
  StarsRequired INTEGER DEFAULT 0,
  TileTexture TEXT DEFAULT '',
  LightingColor TEXT DEFAULT '255 255 255',
  CurtainTexture TEXT DEFAULT '',
  LockColor TEXT DEFAULT '255 255 255',
  HasAlerted INTEGER DEFAULT 0,
  PackType INTEGER DEFAULT 0,
  Hidden INTEGER DEFAULT 0,
  PackIcon TEXT DEFAULT '',
  StartDate TEXT,
  EndDate TEXT,
  Storyline INTEGER DEFAULT 0,
  DuckTextureSuffix TEXT DEFAULT '',
  FB_AlbumName TEXT DEFAULT '',
  DisplayPackName TEXT DEFAULT '',
  GrayType INTEGER DEFAULT 0
);

CREATE TABLE Settings (
  Name TEXT PRIMARY KEY,
  Value TEXT
);

CREATE TABLE PlayerData (
  ID INTEGER PRIMARY KEY,
  EventName TEXT NOT NULL UNIQUE,
  EventValue INTEGER DEFAULT 0,
  EventStringValue TEXT DEFAULT ''
);

CREATE TABLE CollectibleInfo (
  ID INTEGER PRIMARY KEY,
  Unlocked INTEGER DEFAULT 0,
  Basename TEXT DEFAULT '',
  HasViewed INTEGER DEFAULT 0
);

CREATE TABLE FoodInfo (
  ID INTEGER PRIMARY KEY,
  Basename TEXT DEFAULT '',
  ObjectName TEXT DEFAULT '',
  GroupName TEXT DEFAULT '',
  Unlocked INTEGER DEFAULT 0,
  HasViewed INTEGER DEFAULT 0
);

-- The gallery also shows the descriptions, picture and points; the rowid is
-- the implicit one.
CREATE TABLE Achievements (
  ID TEXT NOT NULL UNIQUE,
  Hidden INTEGER DEFAULT 0,
  PreEarnedDescription TEXT DEFAULT '',
  EarnedDescription TEXT DEFAULT '',
  FacebookDescription TEXT DEFAULT '',
  Image TEXT DEFAULT '',
  Points INTEGER DEFAULT 0,
  PercentComplete REAL DEFAULT 0,
  SortingGroup INTEGER DEFAULT 0
);

CREATE TABLE TolvekChallengeInfo (
  ID INTEGER PRIMARY KEY,
  Available INTEGER DEFAULT 0,
  Completed INTEGER DEFAULT 0,
  LevelName TEXT DEFAULT '',
  LevelRequirements TEXT DEFAULT '',
  TimesPlayed INTEGER DEFAULT 0,
  TimesCompleted INTEGER DEFAULT 0,
  Desc TEXT DEFAULT ''
);

CREATE TABLE MysteryChallengeInfo (
  ID INTEGER PRIMARY KEY,
  LevelName TEXT DEFAULT '',
  Desc TEXT DEFAULT ''
);

CREATE TABLE HubInfo (
  ID INTEGER PRIMARY KEY,
  Storyline INTEGER DEFAULT -1,
  TitleTexture TEXT DEFAULT '',
  MainTexture TEXT DEFAULT '',
  FrameTexture TEXT DEFAULT '',
  TextColor TEXT DEFAULT '255 255 255',
  TextLine1 TEXT DEFAULT '',
  TextLine2 TEXT DEFAULT '',
  DuckCharacter TEXT DEFAULT '',
  ItemCharacter TEXT DEFAULT '',
  DuckSQL1 TEXT DEFAULT '',
  DuckSQL2 TEXT DEFAULT '',
  ItemSQL1 TEXT DEFAULT '',
  ItemSQL2 TEXT DEFAULT '',
  TextButton TEXT DEFAULT '',
  AlertText TEXT DEFAULT '',
  Unlocked INTEGER DEFAULT 0,
  DisplayOrder INTEGER DEFAULT 0,
  DuckyCounterTexture TEXT DEFAULT ''
);

CREATE TABLE ADSettings (
  ScreenName TEXT PRIMARY KEY,
  Show INTEGER DEFAULT 0,
  PreferAD TEXT DEFAULT '',
  Flavor INTEGER DEFAULT 0,
  Interval INTEGER DEFAULT 0
);

CREATE TABLE CommandURI (
  HeldPushCommand TEXT
);
