<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 -2"/>
      <Point pos="2 -2"/>
      <Point pos="2 2"/>
      <Point pos="-2 2"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/yswitch.sprite" pos="0 0" angle="0" gridSize="4 4"/>
    <Sprite filename="/Sprites/yswitch_toggle.sprite" pos="0 0" angle="0" gridSize="1.5 2.5"/>
    <Sprite filename="/Sprites/yswitch_window.sprite" pos="0 1" angle="0" gridSize="1.2 1.2"/>
    <Sprite filename="/Sprites/yswitch_plug.sprite" pos="0 -1.6" angle="0" gridSize="1.2 0.8"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="yswitch"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="ToggleSpriteIndex" value="1"/>
    <Property name="WindowSpriteIndex" value="2"/>
    <Property name="PlugSpriteIndex" value="3"/>
    <Property name="FirstLeftSpout" value="0"/>
    <Property name="FirstRightSpout" value="1"/>
  </DefaultProperties>
</InteractiveObject>
