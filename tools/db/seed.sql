-- Seed rows of the player database. Several code paths only UPDATE these rows
-- (a missing row would silently do nothing), so each one the game touches is
-- here. Pack and level rows are generated from the level list (tools/levels).

INSERT INTO Settings (Name, Value) VALUES
  ('DatabaseVersion', '1'),
  ('MusicOn', '1'),
  ('AudioOn', '1'),
  ('CloudSync', '0'),
  ('AllowFacebookPublishing', '0'),
  ('PresentUnavailableChallenges', '0'),
  ('Graphics', '4'),
  ('TargetFramerate', '1'),
  ('RateAppAvailable', '0'),
  ('UpdateADServerInterval', '604800'),
  ('LastTimeUpdateADServer', '0'),
  ('ConsecutiveDaysPlayed', '0');

-- GUID -1 asks the boot sequence for a new install id; EDOB 0 shows the age
-- gate at first start; PreferredLanguage -1 means none chosen yet.
INSERT INTO PlayerData (ID, EventName, EventValue, EventStringValue) VALUES
  (1, 'PoisonWaterLosses', 0, ''),
  (2, 'RubberDuckiesKilled', 0, ''),
  (3, 'FirstCollectibleSighted', 0, ''),
  (4, 'LastHourCount', 0, ''),
  (5, 'PobbleTouched', 0, ''),
  (6, 'CloudSyncPrompted', 0, ''),
  (7, 'PreferredLanguage', -1, ''),
  (8, 'CheckTolvekLevelsForFood', 0, ''),
  (9, 'NewTolvekContent', 0, ''),
  (10, 'DateLastPlayed', 0, ''),
  (11, 'ConsecutiveDaysPlayed', 0, ''),
  (12, 'GUID', -1, ''),
  (13, 'FacebookLoggedIn', 0, ''),
  (14, 'EDOB', 0, ''),
  (15, 'PromotionSuffix', 0, ''),
  (16, 'ThemeSuffix', 0, ''),
  (17, 'TolvekPackShown', 0, ''),
  (18, 'RateMePromptEligible', 0, ''),
  (19, 'RateMePromptNumToPrompt', 0, ''),
  (20, 'DateOfNextZoltCheck', 0, ''),
  (21, 'ZoltDownloadWasInterrupted', 0, ''),
  (22, 'ShouldDeleteLocalZoltCat', 0, '');

-- The pack chooser's pages that are not packs, after the packs of the first
-- storyline (room is left for more packs before them): the teasers of both
-- storylines, the calendar (a tile that tells when it opens), the gift and
-- merchandise tiles, and the two tiles the host lays its adverts over, which
-- open the paid edition's and the other games' pages.
INSERT INTO LevelPackInfo (ID, PackName, Unlocked, HasPlayed, StarsRequired, TileTexture, LightingColor,
    CurtainTexture, LockColor, HasAlerted, PackType, Hidden, PackIcon, StartDate, EndDate, Storyline,
    DuckTextureSuffix, FB_AlbumName, DisplayPackName, GrayType) VALUES
  (20, 'TOLVEK_STORY_TITLE_COMING', 1, 0, 0, 'pack_tile_one', '255 255 255', 'shower_curtain_01', '40 90 60', 0,
   1, 0, 'pack_icon_tolvek_teaser', NULL, NULL, 0, '', '', '', 0),
  (21, 'LP_POBBLE', 1, 0, 0, 'pack_tile_one', '255 255 255', 'shower_curtain_01', '96 72 40', 0,
   1, 0, 'pack_icon_pobble_teaser', NULL, NULL, 0, '', '', '', 0),
  (22, 'CALENDAR_PROMO', 0, 0, 0, 'pack_tile_summer', '255 255 255', 'shower_curtain_summer', '120 90 30', 0,
   1, 0, 'pack_icon_calendar', '2027-06-21 00:00:00', NULL, 0, '', '', '', 0),
  (23, 'GIFT_APP', 1, 0, 0, 'pack_tile_one', '255 255 255', 'shower_curtain_01', '96 72 40', 0,
   1, 0, 'pack_icon_gift', NULL, NULL, 0, '', '', '', 0),
  (24, 'MERCH_CALLOUT', 1, 0, 0, 'pack_tile_one', '255 255 255', 'shower_curtain_01', '96 72 40', 0,
   1, 0, 'pack_icon_merch', NULL, NULL, 0, '', '', '', 0),
  (25, 'COMING_SOON', 1, 0, 0, 'pack_tile_one', '255 255 255', 'shower_curtain_01', '96 72 40', 0,
   1, 0, 'pack_icon_coming_soon', NULL, NULL, 0, '', '', '', 0),
  (26, 'MORE_OMBREL', 1, 0, 0, 'pack_tile_one', '255 255 255', 'shower_curtain_01', '96 72 40', 0,
   1, 0, 'pack_icon_more_games', NULL, NULL, 0, '', '', '', 0);

-- Cross-sell stays off (Show 0); the host rewrites all three rows at once.
INSERT INTO ADSettings (ScreenName, Show, PreferAD, Flavor, Interval) VALUES
  ('main_menu', 0, 'Tolvek', 0, 3),
  ('pause_menu', 0, 'Tolvek', 0, 3),
  ('result_screen', 0, 'Tolvek', 0, 3);

-- Every achievement the game may report. The ID is also the text key of its
-- name; the descriptions are text keys too. Each has a picture of its own,
-- ach_<ID without ACH_, in lower case>.png, drawn by the content tools.
INSERT INTO Achievements (ID, Hidden, PreEarnedDescription, EarnedDescription,
    FacebookDescription, Image, Points, PercentComplete, SortingGroup) VALUES
  ('ACH_CONFIDENCE', 0, 'ACH_CONFIDENCE_PRE', 'ACH_CONFIDENCE_DESC', 'ACH_CONFIDENCE_DESC', 'ach_confidence.png', 10, 0, 1),
  ('ACH_EFFICIENT_CUT', 0, 'ACH_EFFICIENT_CUT_PRE', 'ACH_EFFICIENT_CUT_DESC', 'ACH_EFFICIENT_CUT_DESC', 'ach_efficient_cut.png', 10, 0, 1),
  ('ACH_UGLYDUCKLING', 1, 'ACH_UGLYDUCKLING_PRE', 'ACH_UGLYDUCKLING_DESC', 'ACH_UGLYDUCKLING_DESC', 'ach_uglyduckling.png', 10, 0, 1),
  ('ACH_10_DAYS', 0, 'ACH_10_DAYS_PRE', 'ACH_10_DAYS_DESC', 'ACH_10_DAYS_DESC', 'ach_10_days.png', 10, 0, 1),
  ('ACH_SECRET_LEVEL', 1, 'ACH_SECRET_LEVEL_PRE', 'ACH_SECRET_LEVEL_DESC', 'ACH_SECRET_LEVEL_DESC', 'ach_secret_level.png', 10, 0, 1),
  ('ACH_OCD', 0, 'ACH_OCD_PRE', 'ACH_OCD_DESC', 'ACH_OCD_DESC', 'ach_ocd.png', 10, 0, 1),
  ('ACH_QUICKFINISH', 0, 'ACH_QUICKFINISH_PRE', 'ACH_QUICKFINISH_DESC', 'ACH_QUICKFINISH_DESC', 'ach_quickfinish.png', 10, 0, 1),
  ('ACH_QUICKFINISH_2', 0, 'ACH_QUICKFINISH_2_PRE', 'ACH_QUICKFINISH_2_DESC', 'ACH_QUICKFINISH_2_DESC', 'ach_quickfinish_2.png', 10, 0, 1),
  ('ACH_LASTDROP', 0, 'ACH_LASTDROP_PRE', 'ACH_LASTDROP_DESC', 'ACH_LASTDROP_DESC', 'ach_lastdrop.png', 10, 0, 1),
  ('ACH_TRIDUCK_DASH', 0, 'ACH_TRIDUCK_DASH_PRE', 'ACH_TRIDUCK_DASH_DESC', 'ACH_TRIDUCK_DASH_DESC', 'ach_triduck_dash.png', 10, 0, 1),
  ('ACH_NO_CONVERTER', 0, 'ACH_NO_CONVERTER_PRE', 'ACH_NO_CONVERTER_DESC', 'ACH_NO_CONVERTER_DESC', 'ach_no_converter.png', 10, 0, 1),
  ('ACH_SHALLOWBATH', 0, 'ACH_SHALLOWBATH_PRE', 'ACH_SHALLOWBATH_DESC', 'ACH_SHALLOWBATH_DESC', 'ach_shallowbath.png', 10, 0, 1),
  ('ACH_POISONWATER', 1, 'ACH_POISONWATER_PRE', 'ACH_POISONWATER_DESC', 'ACH_POISONWATER_DESC', 'ach_poisonwater.png', 10, 0, 1),
  ('ACH_EMBARRASS', 1, 'ACH_EMBARRASS_PRE', 'ACH_EMBARRASS_DESC', 'ACH_EMBARRASS_DESC', 'ach_embarrass.png', 10, 0, 1),
  ('ACH_LP_ONE', 0, 'ACH_LP_ONE_PRE', 'ACH_LP_ONE_DESC', 'ACH_LP_ONE_DESC', 'ach_lp_one.png', 10, 0, 0),
  ('ACH_THREESTAR_LP_ONE', 0, 'ACH_THREESTAR_LP_ONE_PRE', 'ACH_THREESTAR_LP_ONE_DESC', 'ACH_THREESTAR_LP_ONE_DESC', 'ach_threestar_lp_one.png', 25, 0, 0),
  ('ACH_LP_TWO', 0, 'ACH_LP_TWO_PRE', 'ACH_LP_TWO_DESC', 'ACH_LP_TWO_DESC', 'ach_lp_two.png', 10, 0, 0),
  ('ACH_THREESTAR_LP_TWO', 0, 'ACH_THREESTAR_LP_TWO_PRE', 'ACH_THREESTAR_LP_TWO_DESC', 'ACH_THREESTAR_LP_TWO_DESC', 'ach_threestar_lp_two.png', 25, 0, 0),
  ('ACH_LP_SECRET', 1, 'ACH_LP_SECRET_PRE', 'ACH_LP_SECRET_DESC', 'ACH_LP_SECRET_DESC', 'ach_lp_secret.png', 10, 0, 0),
  ('ACH_THREESTAR_LP_SECRET', 1, 'ACH_THREESTAR_LP_SECRET_PRE', 'ACH_THREESTAR_LP_SECRET_DESC', 'ACH_THREESTAR_LP_SECRET_DESC', 'ach_threestar_lp_secret.png', 25, 0, 0),
  ('ACH_LITE_ALL_DUCKS', 0, 'ACH_LITE_ALL_DUCKS_PRE', 'ACH_LITE_ALL_DUCKS_DESC', 'ACH_LITE_ALL_DUCKS_DESC', 'ach_lite_all_ducks.png', 10, 0, 1),
  ('ACH_1_COLLECTIBLE', 0, 'ACH_1_COLLECTIBLE_PRE', 'ACH_1_COLLECTIBLE_DESC', 'ACH_1_COLLECTIBLE_DESC', 'ach_1_collectible.png', 10, 0, 1),
  ('ACH_10_COLLECTIBLES', 0, 'ACH_10_COLLECTIBLES_PRE', 'ACH_10_COLLECTIBLES_DESC', 'ACH_10_COLLECTIBLES_DESC', 'ach_10_collectibles.png', 10, 0, 1),
  ('ACH_ALL_COLLECTIBLES', 0, 'ACH_ALL_COLLECTIBLES_PRE', 'ACH_ALL_COLLECTIBLES_DESC', 'ACH_ALL_COLLECTIBLES_DESC', 'ach_all_collectibles.png', 10, 0, 1),
  ('ACH_UNLOCK_A_BONUS_LEVEL', 0, 'ACH_UNLOCK_A_BONUS_LEVEL_PRE', 'ACH_UNLOCK_A_BONUS_LEVEL_DESC', 'ACH_UNLOCK_A_BONUS_LEVEL_DESC', 'ach_unlock_a_bonus_level.png', 10, 0, 1),
  ('ACH_PLANETARIUM', 1, 'ACH_PLANETARIUM_PRE', 'ACH_PLANETARIUM_DESC', 'ACH_PLANETARIUM_DESC', 'ach_planetarium.png', 10, 0, 1),
  ('ACH_WHO', 1, 'ACH_WHO_PRE', 'ACH_WHO_DESC', 'ACH_WHO_DESC', 'ach_who.png', 10, 0, 1),
  ('ACH_MINING_LASER', 1, 'ACH_MINING_LASER_PRE', 'ACH_MINING_LASER_DESC', 'ACH_MINING_LASER_DESC', 'ach_mining_laser.png', 10, 0, 1);

-- Gallery items: IDs 0..59; the pictures are "/Textures/<Basename>.png".
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 59)
INSERT INTO CollectibleInfo (ID, Unlocked, Basename, HasViewed)
  SELECT i, 0, printf('collectible_%02d', i), 0 FROM n;

-- CommandURI starts empty: it holds push commands received while busy.

-- Tolvek's food: the drumstick is the food of the first level and unlocked from the start.
INSERT INTO FoodInfo (ID, Basename, ObjectName, GroupName, Unlocked, HasViewed)
  VALUES (1, 'food_drumstick', 'food_drumstick', 'FOOD_GROUP_MEAT', 1, 0);
-- The rest of the food pyramid: tiers of three in ID order, one GroupName (a
-- text key) per tier; a food's ID is its place on the pyramid, so its name and
-- description keys share the number. The drumstick is the only food object
-- yet, so Tolvek eats it whichever food is found.
INSERT INTO FoodInfo (ID, Basename, ObjectName, GroupName, Unlocked, HasViewed) VALUES
  (0, 'food_ham', 'food_drumstick', 'FOOD_GROUP_MEAT', 0, 0),
  (2, 'food_fish', 'food_drumstick', 'FOOD_GROUP_MEAT', 0, 0),
  (3, 'food_apple', 'food_drumstick', 'FOOD_GROUP_FRUIT', 0, 0),
  (4, 'food_banana', 'food_drumstick', 'FOOD_GROUP_FRUIT', 0, 0),
  (5, 'food_cherries', 'food_drumstick', 'FOOD_GROUP_FRUIT', 0, 0),
  (6, 'food_carrot', 'food_drumstick', 'FOOD_GROUP_VEGETABLES', 0, 0),
  (7, 'food_corn', 'food_drumstick', 'FOOD_GROUP_VEGETABLES', 0, 0),
  (8, 'food_mushroom', 'food_drumstick', 'FOOD_GROUP_VEGETABLES', 0, 0),
  (9, 'food_cupcake', 'food_drumstick', 'FOOD_GROUP_SWEETS', 0, 0),
  (10, 'food_doughnut', 'food_drumstick', 'FOOD_GROUP_SWEETS', 0, 0),
  (11, 'food_lollipop', 'food_drumstick', 'FOOD_GROUP_SWEETS', 0, 0);

-- The storyline hub's panels, one per storyline (IDs below 100: the hub adds
-- them to its template widget ids). The counter columns name counters of the
-- hub's fixed list; empty duck counters show the storyline's stars.
INSERT INTO HubInfo (ID, Storyline, TitleTexture, MainTexture, FrameTexture, TextColor, TextLine1, TextLine2,
                     DuckCharacter, ItemCharacter, DuckSQL1, DuckSQL2, ItemSQL1, ItemSQL2, TextButton, AlertText,
                     Unlocked, DisplayOrder, DuckyCounterTexture) VALUES
  (1, 0, 'hub_title_pobble.png', 'hub_main_pobble.png', 'hub_frame_pobble.png', '255 244 200', 'HUB_POBBLE_LINE_1',
   'HUB_POBBLE_LINE_2', '☆', '⚀', '', '', 'COLLECTIBLES_FOUND', 'COLLECTIBLES_TOTAL', 'HUB_PLAY', '', 1, 1, ''),
  (2, 1, 'hub_title_tolvek.png', 'hub_main_tolvek.png', 'hub_frame_tolvek.png', '210 255 190', 'HUB_TOLVEK_LINE_1',
   'HUB_TOLVEK_LINE_2', '☠', '♨', '', '', 'FOOD_FOUND', 'FOOD_TOTAL', 'HUB_PLAY', '', 0, 2, ''),
  (3, 2, 'hub_title_lost.png', 'hub_main_lost.png', 'hub_frame_lost.png', '200 235 255', 'HUB_LOST_LINE_1', '',
   '☆', '', '', '', '', '', 'HUB_PLAY', '', 0, 3, ''),
  (4, 3, 'hub_title_mystery.png', 'hub_main_mystery.png', 'hub_frame_mystery.png', '235 210 255', '', 'HUB_MYSTERY_LINE_2',
   '≛', '', '', '', '', '', 'HUB_PLAY', 'HUB_NEW_MYSTERY', 0, 4, ''),
  (85, -1, 'hub_title_dovel.png', 'hub_main_dovel.png', 'hub_frame_dovel.png', '255 236 210', 'HUB_DOVEL_LINE_1',
   'HUB_DOVEL_LINE_2', '', '', '', '', '', '', 'HUB_PLAY', '', 1, 5, '');

-- Tolvek's challenges: his first pack replayed under the goal tracker's extra
-- requirements (Desc is a text key). Not yet offered inside the levels.
INSERT INTO TolvekChallengeInfo (ID, Available, Completed, LevelName, LevelRequirements, Desc) VALUES
  (1, 0, 0, '/Levels/green_start', 'ducks:3', 'TOLVEK_CHALLENGE_DESC_1'),
  (2, 0, 0, '/Levels/spoil_the_water', 'losefluid:water', 'TOLVEK_CHALLENGE_DESC_2'),
  (3, 0, 0, '/Levels/algae_bed', 'ducks:3', 'TOLVEK_CHALLENGE_DESC_3'),
  (4, 0, 0, '/Levels/mud_guard', 'ducks:3', 'TOLVEK_CHALLENGE_DESC_4'),
  (5, 0, 0, '/Levels/green_start', 'ducks:0', 'TOLVEK_CHALLENGE_DESC_5'),
  (6, 0, 0, '/Levels/mud_guard', 'ducks:0', 'TOLVEK_CHALLENGE_DESC_6');

-- The mystery challenges: levels of the first and the lost storylines played
-- as mysteries, which both the challenge list and the level screen can start.
INSERT INTO MysteryChallengeInfo (ID, LevelName, Desc) VALUES
  (1, '/Levels/zigzag', 'MYSTERY_CHALLENGE_DESC_1'),
  (2, '/Levels/under_rock', 'MYSTERY_CHALLENGE_DESC_2'),
  (3, '/Levels/pump_room', 'MYSTERY_CHALLENGE_DESC_3');
