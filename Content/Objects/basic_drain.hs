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
    <Sprite filename="/Sprites/basic_drain.sprite" pos="0 0" angle="0" gridSize="4 4"/>
    <Sprite filename="/Sprites/basic_drain_grate.sprite" pos="0 2" angle="0" gridSize="4 1"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="SpoutType" value="relay"/>
    <Property name="Goal" value="1"/>
    <Property name="GoalPreset" value="Pobble"/>
  </DefaultProperties>
</InteractiveObject>
